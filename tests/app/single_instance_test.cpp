// The session's single-instance claim: giving up while another copy holds it, taking it as soon
// as that copy lets go, and never being kept out by a name some other program made first.
// (Raising the other copy's window is seen in the browser tests.)
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "app/single_instance.h"
#include "base/files.h"
#include "base/handle.h"
#include "base/utf.h"
#include "core/datadir.h"
#include "tests/support/dialogs.h"

namespace {

std::string claimPath() {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return base::joinPath(core::dataDir(), app::instanceFileName(session));
}

// Another copy's claim, played by this test: the session's file held open without sharing.
base::UniqueHandle holdAsAnotherCopy() {
  return base::UniqueHandle(CreateFileW(base::utf16(claimPath()).c_str(),
                                        GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
}

TEST(SingleInstance, GivesUpAfterTheWaitAndTakesTheClaimOnceItIsFree) {
  base::UniqueHandle other = holdAsAnotherCopy();
  ASSERT_TRUE(other);

  EXPECT_EQ(app::claimInstance(0, 0), app::Claim::otherUnseen);
  EXPECT_EQ(app::claimInstance(600, 0), app::Claim::otherUnseen);  // several tries, all refused

  // The other copy ends while this one waits: this one goes on with the claim.
  std::thread closing([&other] {
    Sleep(400);
    other.reset();
  });
  const bool claimed = app::claimSingleInstance(15000);
  closing.join();
  EXPECT_TRUE(claimed);

  // Now this copy holds it, and a further start is refused.
  EXPECT_FALSE(holdAsAnotherCopy());
}

// Only a copy of the program can hold the claim, so a copy that finds it taken raises the other
// copy's window, waiting a moment for one that is still starting; when none shows up it says so
// in a message box instead of ending without a word.
TEST(SingleInstance, AClaimWithNoWindowToRaiseIsSaidInAMessageBox) {
  app::releaseSingleInstance();  // this program's own claim, from the test before
  base::UniqueHandle other = holdAsAnotherCopy();
  ASSERT_TRUE(other);

  std::string said;
  const bool claimed = testsupport::withDialog<bool>(
      "Tessarune", [] { return app::claimSingleInstance(0); },
      [&](HWND dialog) {
        wchar_t text[1024] = {};
        GetDlgItemTextW(dialog, 0xFFFF, text, 1024);
        said = base::utf8(text);
        testsupport::cancelDialog(dialog);
      });
  EXPECT_FALSE(claimed);
  EXPECT_EQ(said, app::kBlockedText);

  // A copy whose window shows up a moment later is raised, and nothing is said.
  std::thread starting([] {
    Sleep(500);
    HWND window = CreateWindowW(L"STATIC", L"Tessarune BETA", WS_OVERLAPPED, 0, 0, 100, 100,
                                nullptr, nullptr, nullptr, nullptr);
    Sleep(3000);
    DestroyWindow(window);
  });
  EXPECT_EQ(app::claimInstance(0, 2500), app::Claim::otherRaised);
  starting.join();
}

// Names any program of the session could create first: the earlier versions' mutexes, made
// here before the claim, keep nobody out.
TEST(SingleInstance, NamesMadeFirstByAnotherProgramDoNotKeepTheProgramOut) {
  app::releaseSingleInstance();
  base::UniqueHandle session(
      CreateMutexW(nullptr, TRUE, L"Local\\TessaruneOptimizerSingleInstance"));
  base::UniqueHandle machine(CreateMutexW(nullptr, TRUE, L"Global\\TessaruneOptimizerRunning"));
  ASSERT_TRUE(session && machine);
  EXPECT_EQ(app::claimInstance(0, 0), app::Claim::claimed);
  app::releaseSingleInstance();
}

}  // namespace
