// The session's single-instance lock: giving up while another copy holds it, and taking it as
// soon as that copy lets go. (Raising the other copy's window is seen in the browser tests.)
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "app/single_instance.h"

namespace {

TEST(SingleInstance, GivesUpAfterTheWaitAndTakesTheLockOnceItIsFree) {
  // Another copy's hold on the lock, played by this test.
  HANDLE other = CreateMutexW(nullptr, TRUE, app::kInstanceMutex);
  ASSERT_TRUE(other);
  ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

  EXPECT_FALSE(app::claimSingleInstance(0));
  EXPECT_FALSE(app::claimSingleInstance(600));  // several tries, all refused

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

}  // namespace
