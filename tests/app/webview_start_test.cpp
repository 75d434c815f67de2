// Start-up of the real program with the WebView2 host forced under Wine (--webview2-host),
// against the WebView2 runtime's stand-in (standins/webview2), which the test prefix holds
// where the runtime's installer puts the real one. The stand-in answers as the runtime does,
// writes down what the program asked of it in a journal, plays the page's part from the
// script each test gives it, and stops the program at any use of an object after its last
// release. What it cannot show is the real runtime's own behaviour (README: the real-Windows
// checklist).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "app/page.h"
#include "app/single_instance.h"
#include "app/webview_message.h"
#include "base/files.h"
#include "base/handle.h"
#include "base/text.h"
#include "base/utf.h"
#include "core/datadir.h"
#include "core/program.h"
#include "sdk/webview2/webview2.h"
#include "tests/support/fixtures.h"

namespace {

constexpr const wchar_t* kControl = L"Software\\TessaruneTests\\WebView2Standin";
constexpr const char* kRuntimeVersion = "120.0.2210.91";
constexpr const char* kNeedsRuntime =
    "Tessarune needs the Microsoft Edge WebView2 Runtime, which isn't installed on this PC.\n\n"
    "Open Microsoft's download page now?";
constexpr const char* kNeedsMachineRuntime =
    "Tessarune needs the Microsoft Edge WebView2 Runtime installed for all users of this PC. "
    "It is installed only for your account, which Tessarune, running as administrator, can't "
    "use.\n\nOpen Microsoft's download page now? Install the runtime from there as "
    "administrator, so that it is installed for all users.";
constexpr const char* kDidNotStart =
    "The Microsoft Edge WebView2 Runtime is installed on this PC, but it didn't start: ";
constexpr const char* kDidNotStartAdvice =
    "\n\nRestart the PC and start Tessarune again. If this keeps happening, repair the runtime "
    "in Settings > Apps > Installed apps.";

std::wstring wide(const std::string& text) {
  return base::utf16(text);
}

void setString(HKEY root, const wchar_t* path, const wchar_t* name, const std::string& value) {
  const std::wstring data = wide(value);
  ASSERT_EQ(RegSetKeyValueW(root, path, name, REG_SZ, data.c_str(),
                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

std::optional<std::string> readString(HKEY root, const wchar_t* path, const wchar_t* name) {
  wchar_t buffer[1024] = {};
  DWORD size = sizeof buffer - sizeof(wchar_t);
  if (RegGetValueW(root, path, name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return base::utf8(buffer);
}

// The machine-wide runtime's registration taken away for the life of the object: the program
// then finds no runtime installed for all users.
class HiddenMachineRuntime {
 public:
  HiddenMachineRuntime() {
    for (auto& saved : saved_) saved.value = readString(HKEY_LOCAL_MACHINE, saved.key, saved.name);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, webview2::kMachineClientKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, webview2::kMachineClientStateKey);
  }
  ~HiddenMachineRuntime() {
    for (const auto& saved : saved_)
      if (saved.value) setString(HKEY_LOCAL_MACHINE, saved.key, saved.name, *saved.value);
  }
  // Whether the prefix had the stand-in registered to begin with.
  bool wasInstalled() const { return saved_[0].value.has_value(); }

 private:
  struct Saved {
    const wchar_t* key;
    const wchar_t* name;
    std::optional<std::string> value;
  };
  Saved saved_[4] = {{webview2::kMachineClientKey, L"pv", {}},
                     {webview2::kMachineClientKey, L"location", {}},
                     {webview2::kMachineClientKey, L"name", {}},
                     {webview2::kMachineClientStateKey, L"EBWebView", {}}};
};

// A message box of the program's, as the user sees it.
struct Box {
  HWND window = nullptr;
  std::string text;
};

struct Started {
  base::UniqueHandle process;
  DWORD id = 0;
};

class ForcedWebViewStart : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = base::joinPath(testsupport::binFolder(), "Tessarune.exe");
    if (!base::pathExists(program_)) GTEST_SKIP() << "the program is not built in this folder";
    app::releaseSingleInstance();  // the single-instance tests leave this process holding it
    ASSERT_TRUE(readString(HKEY_LOCAL_MACHINE, webview2::kMachineClientKey, L"pv"))
        << "the test prefix has no WebView2 runtime stand-in (standins/install-prefix --test)";
    dir_.emplace("webview-start");
    journal_ = dir_->file("journal.txt");
    RegDeleteTreeW(HKEY_CURRENT_USER, kControl);
    tell(L"Journal", journal_);
  }

  void TearDown() override {
    // A program a failed test left running goes, so that the next test can start its own.
    if (started_.process && WaitForSingleObject(started_.process.get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(started_.process.get(), 99);
      WaitForSingleObject(started_.process.get(), 10000);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, kControl);
    dir_.reset();
  }

  void tell(const wchar_t* name, const std::string& value) {
    setString(HKEY_CURRENT_USER, kControl, name, value);
  }
  void tellDelay(DWORD ms) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kControl, L"DelayMs", REG_DWORD, &ms, sizeof ms);
  }
  void tellPage(const std::vector<std::string>& steps) {
    std::wstring data;
    for (const auto& step : steps) data += wide(step) + L'\0';
    data += L'\0';
    RegSetKeyValueW(HKEY_CURRENT_USER, kControl, L"Page", REG_MULTI_SZ, data.c_str(),
                    static_cast<DWORD>(data.size() * sizeof(wchar_t)));
  }

  const Started& start() {
    std::wstring command = L"\"" + wide(program_) + L"\" --webview2-host";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION made{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &made)) {
      ADD_FAILURE() << "the program did not start";
      return started_;
    }
    CloseHandle(made.hThread);
    started_.process.reset(made.hProcess);
    started_.id = made.dwProcessId;
    return started_;
  }

  std::vector<std::string> journal() const {
    std::vector<std::string> lines;
    if (!base::pathExists(journal_)) return lines;
    for (auto line : base::split(testsupport::readText(journal_), '\n'))
      if (!line.empty()) lines.emplace_back(line);
    return lines;
  }
  bool has(const std::string& line) const {
    const auto lines = journal();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  int count(const std::string& start) const {
    int n = 0;
    for (const auto& line : journal()) n += line.starts_with(start);
    return n;
  }
  // Waits up to 30 s for a journal line that begins so.
  bool waitFor(const std::string& start, int times = 1) const {
    for (int i = 0; i < 600; ++i) {
      if (count(start) >= times) return true;
      Sleep(50);
    }
    return false;
  }
  void expectNoUseAfterRelease() const {
    EXPECT_EQ(count("use-after-release"), 0) << base::join(journal(), "\n");
  }

  // The program's exit code once it has ended; ends it (and fails) after 30 s.
  static DWORD exitCode(const Started& started, int ms = 30000) {
    if (WaitForSingleObject(started.process.get(), ms) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "the program did not exit";
      TerminateProcess(started.process.get(), 99);
      WaitForSingleObject(started.process.get(), 5000);
    }
    DWORD code = 0;
    GetExitCodeProcess(started.process.get(), &code);
    return code;
  }

  // The program's message box, once it is up; none when the program ended or 30 s passed.
  static std::optional<Box> waitForBox(const Started& started) {
    for (int i = 0; i < 600; ++i) {
      if (auto box = findBox(started.id); box && !box->text.empty()) return box;
      if (WaitForSingleObject(started.process.get(), 50) == WAIT_OBJECT_0)
        return findBox(started.id);
    }
    return std::nullopt;
  }

  // A top-level window of this class that the process owns, or null.
  static HWND windowOf(DWORD process, const wchar_t* windowClass) {
    struct Search {
      DWORD process;
      const wchar_t* windowClass;
      HWND found = nullptr;
    } search{process, windowClass};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
          auto* s = reinterpret_cast<Search*>(param);
          wchar_t cls[64] = {};
          GetClassNameW(window, cls, 64);
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          if (owner != s->process || wcscmp(cls, s->windowClass) != 0) return TRUE;
          s->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  static std::optional<Box> findBox(DWORD process) {
    HWND box = windowOf(process, L"#32770");
    if (!box) return std::nullopt;
    wchar_t text[2048] = {};
    if (HWND label = GetDlgItem(box, 0xFFFF)) GetWindowTextW(label, text, 2048);
    return Box{box, base::utf8(text)};
  }

  static void answer(const Box& box, int button) {
    PostMessageW(box.window, WM_COMMAND, button, 0);
  }

  // The program's main window, once it is there (30 s at the most).
  static HWND mainWindow(DWORD process) {
    for (int i = 0; i < 600; ++i) {
      if (HWND window = windowOf(process, L"TessaruneWindow")) return window;
      Sleep(50);
    }
    return nullptr;
  }

  std::string program_;
  Started started_;
  std::optional<testsupport::ScratchDir> dir_;
  std::string journal_;
};

TEST_F(ForcedWebViewStart, ThePageRunsInTheInstalledRuntimeAndTheWindowClosesCleanly) {
  tellPage({
      R"(message self {"load":"L1"})",
      // Another document's message, whatever it claims, is not the page's.
      R"(message https://elsewhere.example/ {"load":"L1","name":"invoke","args":[2,"elevation","[]"]})",
      "navigate https://elsewhere.example/",
      R"(message self {"load":"L1","name":"invoke","args":[1,"elevation","[]"]})",
  });
  const Started& started = start();
  ASSERT_TRUE(waitFor("execute-script window.__resolve(1,")) << base::join(journal(), "\n");
  Sleep(300);  // time for an answer to the other document's call, were it taken
  HWND window = mainWindow(started.id);
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(exitCode(started), 0u);

  const auto lines = journal();
  const std::string all = base::join(lines, "\n");
  // The installed runtime's kind, joining a running browser, and the program's own folder.
  EXPECT_TRUE(has("create-environment kind=0 join=1 folder=" + base::getEnv("LOCALAPPDATA") +
                  "\\Tessarune\\WebView2"))
      << all;
  for (const char* setting :
       {"setting AreDevToolsEnabled=0", "setting AreDefaultContextMenusEnabled=0",
        "setting AreHostObjectsAllowed=0", "setting IsWebMessageEnabled=1"})
    EXPECT_TRUE(has(setting)) << setting;
  // The scripts every document gets, in order, before the page is handed over.
  auto at = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  std::string shim;
  for (char c : app::webViewShim({"invoke"}))
    shim += c == '\n' ? std::string("\\n") : std::string(1, c);
  const auto shimAt = at("add-script " + shim);
  const auto versionAt =
      at(std::string("add-script window.TESSARUNE_VERSION=\"") + core::kVersion + "\";");
  const auto pageAt = at("navigate-to-string " + std::to_string(app::pageHtml().size()) + " bytes");
  ASSERT_LT(pageAt, static_cast<long>(lines.size())) << all;
  EXPECT_LT(shimAt, versionAt) << all;
  EXPECT_LT(versionAt, pageAt) << all;
  EXPECT_EQ(testsupport::readText(journal_ + ".html"), app::pageHtml());
  // Its own document loads; a navigation elsewhere does not, and a message from elsewhere is
  // not taken.
  EXPECT_TRUE(has("navigation data:text/html;charset=utf-8;base64,... allowed")) << all;
  EXPECT_TRUE(has("navigation https://elsewhere.example/ cancelled")) << all;
  EXPECT_FALSE(has("document https://elsewhere.example/")) << all;
  EXPECT_EQ(count("execute-script window.__resolve(2,"), 0) << all;
  EXPECT_TRUE(has(R"(execute-script window.__resolve(1,{"admin":true},null))")) << all;
  // A clean close: the controller closed, everything of the runtime's released and everything
  // of the program's let go, nothing used after its release.
  EXPECT_TRUE(has("closed controller#1")) << all;
  EXPECT_EQ(lines.back(), "unloaded live=0 held=0") << all;
  expectNoUseAfterRelease();
}

TEST_F(ForcedWebViewStart, APassingCreationFailureIsTriedAgain) {
  tell(L"Environment", "fail-once");
  const Started& started = start();
  ASSERT_TRUE(waitFor("navigate-to-string")) << base::join(journal(), "\n");
  EXPECT_EQ(count("create-environment kind="), 2);
  PostMessageW(mainWindow(started.id), WM_CLOSE, 0, 0);
  EXPECT_EQ(exitCode(started), 0u);
  expectNoUseAfterRelease();
}

TEST_F(ForcedWebViewStart, ARuntimeThatDoesNotStartIsReportedAsSuchAndTheMessageStays) {
  // Its answer says it failed, or the call itself does.
  for (const char* mode : {"fail", "refuse"}) {
    SCOPED_TRACE(mode);
    DeleteFileW(wide(journal_).c_str());
    tell(L"Environment", mode);
    const Started& started = start();
    const auto box = waitForBox(started);
    ASSERT_TRUE(box) << "no message box\n" << base::join(journal(), "\n");
    EXPECT_TRUE(box->text.starts_with(kDidNotStart)) << box->text;
    EXPECT_TRUE(box->text.ends_with(kDidNotStartAdvice)) << box->text;
    EXPECT_NE(box->text.find("0x80004005"), std::string::npos) << box->text;
    Sleep(1000);
    EXPECT_TRUE(IsWindow(box->window)) << "the message went away on its own";
    answer(*box, IDOK);
    EXPECT_EQ(exitCode(started), 1u);
    EXPECT_EQ(count("create-environment kind="), 3) << "tried three times in all";
    expectNoUseAfterRelease();
  }
}

TEST_F(ForcedWebViewStart, ControllersArrivingAfterTheProgramGaveUpAreClosedAndReleased) {
  tell(L"Controller", "late");
  tellDelay(200);
  const Started& started = start();
  const auto box = waitForBox(started);
  ASSERT_TRUE(box) << "no message box\n" << base::join(journal(), "\n");
  EXPECT_TRUE(box->text.starts_with(kDidNotStart)) << box->text;
  // The late answers arrive while the message is up; the last finds the window gone.
  ASSERT_TRUE(waitFor("controller-answered ", 3)) << base::join(journal(), "\n");
  const int late = count("controller-answered controller#");
  EXPECT_GE(late, 1) << base::join(journal(), "\n");
  EXPECT_TRUE(waitFor("released controller#", late)) << base::join(journal(), "\n");
  EXPECT_EQ(count("closed controller#"), late) << base::join(journal(), "\n");
  EXPECT_TRUE(IsWindow(box->window));
  answer(*box, IDOK);
  EXPECT_EQ(exitCode(started), 1u);
  EXPECT_EQ(journal().back(), "unloaded live=0 held=0") << base::join(journal(), "\n");
  expectNoUseAfterRelease();
}

TEST_F(ForcedWebViewStart, ClosingTheWindowDuringASlowStartEndsTheProgramWithoutAMessage) {
  tellDelay(4000);
  const Started& started = start();
  ASSERT_TRUE(waitFor("create-environment ")) << base::join(journal(), "\n");
  HWND window = mainWindow(started.id);
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_CLOSE, 0, 0);
  std::optional<Box> box;
  for (int i = 0; i < 200 && WaitForSingleObject(started.process.get(), 50) == WAIT_TIMEOUT; ++i)
    if ((box = findBox(started.id))) break;
  EXPECT_FALSE(box) << box->text;
  if (box) answer(*box, IDNO);
  EXPECT_EQ(exitCode(started), 0u);
  expectNoUseAfterRelease();
}

TEST_F(ForcedWebViewStart, WithoutARuntimeTheRuntimeMessageStaysUntilAnswered) {
  HiddenMachineRuntime hidden;
  const Started& started = start();
  const auto box = waitForBox(started);
  ASSERT_TRUE(box) << "no message box";
  EXPECT_EQ(box->text, kNeedsRuntime);
  Sleep(1000);
  EXPECT_TRUE(IsWindow(box->window)) << "the message went away on its own";
  answer(*box, IDNO);  // No: no download page opens
  EXPECT_EQ(exitCode(started), 1u);
  EXPECT_FALSE(has("loaded"));
  // The bridge never started: no address was published.
  EXPECT_FALSE(base::pathExists(base::joinPath(core::dataDir(), "bridge-url")));
}

TEST_F(ForcedWebViewStart, APerUserRuntimeIsNeverLoadedAndTheMessageAsksForOneForAllUsers) {
  HiddenMachineRuntime hidden;
  // A per-user install, as the runtime's installer makes one without administrator rights.
  const std::string folder =
      base::getEnv("LOCALAPPDATA") + "\\Microsoft\\EdgeWebView\\Application\\" + kRuntimeVersion;
  const std::string library = base::joinPath(folder, webview2::kRuntimeLibrary);
  ASSERT_FALSE(base::makeDirs(base::dirOf(library)));
  ASSERT_TRUE(
      CopyFileW(wide(base::joinPath(testsupport::binFolder(), "webview2-standin.dll")).c_str(),
                wide(library).c_str(), FALSE));
  setString(HKEY_CURRENT_USER, webview2::kUserClientKey, L"pv", kRuntimeVersion);
  setString(HKEY_CURRENT_USER, webview2::kUserClientStateKey, L"EBWebView", folder);
  const Started& started = start();
  const auto box = waitForBox(started);
  if (box) answer(*box, IDNO);
  const DWORD code = exitCode(started);
  RegDeleteTreeW(HKEY_CURRENT_USER, webview2::kUserClientKey);
  RegDeleteTreeW(HKEY_CURRENT_USER, webview2::kUserClientStateKey);
  ASSERT_TRUE(box) << "no message box";
  EXPECT_EQ(box->text, kNeedsMachineRuntime);
  EXPECT_EQ(code, 1u);
  EXPECT_FALSE(has("loaded")) << "the per-user runtime was loaded";
}

}  // namespace
