// The session's single-instance lock: giving up while another copy holds it, and taking it as
// soon as that copy lets go. (Raising the other copy's window is seen in the browser tests.)
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "app/single_instance.h"
#include "base/utf.h"
#include "tests/support/dialogs.h"

namespace {

TEST(SingleInstance, GivesUpAfterTheWaitAndTakesTheLockOnceItIsFree) {
  // Another copy's hold on the lock, played by this test.
  HANDLE other = CreateMutexW(nullptr, TRUE, app::kInstanceMutex);
  ASSERT_TRUE(other);
  ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

  EXPECT_EQ(app::claimInstance(0, 0), app::Claim::otherUnseen);
  EXPECT_EQ(app::claimInstance(600, 0), app::Claim::otherUnseen);  // several tries, all refused

  // The other copy ends while this one waits: this one goes on with the lock.
  std::thread closing([other] {
    Sleep(400);
    CloseHandle(other);
  });
  const bool claimed = app::claimSingleInstance(15000);
  closing.join();
  EXPECT_TRUE(claimed);

  // Now this copy holds it, and a further start is refused.
  HANDLE again = CreateMutexW(nullptr, TRUE, app::kInstanceMutex);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  if (again) CloseHandle(again);
}

// Any program in the session can create the lock first. A copy that finds it taken raises the
// other copy's window, waiting a moment for one that is still starting; when none shows up it
// says so in a message box instead of ending without a word.
TEST(SingleInstance, ATakenLockWithNoWindowToRaiseIsSaidInAMessageBox) {
  app::releaseSingleInstance();  // this program's own claim, from the test before
  HANDLE squatter = CreateMutexW(nullptr, TRUE, app::kInstanceMutex);
  ASSERT_TRUE(squatter);
  ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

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
  CloseHandle(squatter);
}

}  // namespace
