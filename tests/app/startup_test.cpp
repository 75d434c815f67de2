#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/startup.h"
#include "base/files.h"
#include "base/utf.h"
#include "tests/support/fixtures.h"

namespace {

// Every text of a window and its children, one after another.
std::string textsOf(HWND window) {
  std::wstring all;
  auto append = [](HWND w, LPARAM out) -> BOOL {
    wchar_t text[1024];
    GetWindowTextW(w, text, 1024);
    reinterpret_cast<std::wstring*>(out)->append(text).append(L"\n");
    return TRUE;
  };
  append(window, reinterpret_cast<LPARAM>(&all));
  EnumChildWindows(window, append, reinterpret_cast<LPARAM>(&all));
  return base::utf8(all);
}

// Closes the first message box captioned "Tessarune" that appears and returns what it said.
class MessageBoxCloser {
 public:
  MessageBoxCloser()
      : thread_([this] {
          for (int i = 0; i < 200 && !done_; ++i) {
            if (HWND box = FindWindowW(L"#32770", L"Tessarune")) {
              text_ = textsOf(box);
              PostMessageW(box, WM_COMMAND, IDOK, 0);
              return;
            }
            Sleep(50);
          }
        }) {}
  ~MessageBoxCloser() { text(); }
  std::string text() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return text_;
  }

 private:
  std::atomic<bool> done_{false};
  std::string text_;
  std::thread thread_;
};

TEST(Startup, WithoutAdministratorRightsOnlyTheMessageBoxAppearsAndNothingIsWritten) {
  const std::string data = base::getEnv("ProgramData");
  const auto before = testsupport::filesUnder(data);
  int code = -1;
  std::string said;
  {
    MessageBoxCloser closer;
    code = app::runProgram({"--updated"}, false, "<html></html>");
    said = closer.text();
  }
  EXPECT_EQ(code, 1);
  EXPECT_NE(said.find("Tessarune needs administrator rights to change system settings."),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("choose \"Run as administrator\"."), std::string::npos) << said;
  EXPECT_EQ(testsupport::filesUnder(data), before);
}

TEST(Startup, AWindowThatCannotOpenSaysWhatFailedNotThatWebView2IsMissing) {
  MessageBoxCloser closer;
  app::showStartFailure(base::Error("Tessarune couldn't open its window: Access denied"),
                        app::ShellFailure::other);
  const std::string said = closer.text();
  EXPECT_NE(said.find("Tessarune couldn't open its window: Access denied"), std::string::npos)
      << said;
  EXPECT_EQ(said.find("WebView2"), std::string::npos) << said;
}

TEST(Startup, OnlyUpdatedAnywhereInTheArgumentsMakesTheInstanceWait) {
  EXPECT_EQ(app::instanceWaitMs({}), 0);
  EXPECT_EQ(app::instanceWaitMs({"--foo", "--updated"}), 15000);
  EXPECT_EQ(app::instanceWaitMs({"--UPDATED", "updated"}), 0);
}

}  // namespace
