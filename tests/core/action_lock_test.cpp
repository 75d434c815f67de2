// One writer at a time on the whole PC: the lock file in the data folder, held by one copy (or
// one thread of it) at a time, re-entered by the thread that holds it, waited for with a word
// to whoever waits, never trusted when someone else made it; and the state files another copy
// wrote since are read again as soon as the lock is taken.
#include <windows.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/handle.h"
#include "base/security.h"
#include "base/utf.h"
#include "core/action_lock.h"
#include "core/datadir.h"
#include "core/settings.h"
#include "tests/support/fixtures.h"

namespace {

std::string lockPath() {
  return base::joinPath(core::dataDir(), core::kLockFileName);
}

// Another copy's hold on the lock, played by this test: the file opened without sharing.
base::UniqueHandle holdAsAnotherCopy() {
  return base::UniqueHandle(CreateFileW(base::utf16(lockPath()).c_str(),
                                        GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
}

TEST(ActionLock, OneHolderAtATimeReenteredOnlyByItsOwnThread) {
  std::vector<core::LockHolder> heard;
  {
    const core::ActionLock outer = core::takeActionLock();
    ASSERT_TRUE(outer.held()) << outer.error.message();
    const core::ActionLock inner = core::takeActionLock(0);
    EXPECT_TRUE(inner.held());
    EXPECT_TRUE(core::holdsActionLock());
    // Another thread of the same copy waits as another copy would, and hears who holds it.
    auto other = std::async(std::launch::async, [&] {
                   const core::ActionLock lock =
                       core::takeActionLock(200, [&](core::LockHolder h) { heard.push_back(h); });
                   return std::make_pair(lock.held(), lock.busy);
                 }).get();
    EXPECT_EQ(other, std::make_pair(false, true));
    EXPECT_EQ(heard, std::vector<core::LockHolder>{core::LockHolder::thisCopy});
  }
  EXPECT_FALSE(core::holdsActionLock());
  // Both holds are given up: the other thread takes it at once.
  auto later = std::async(std::launch::async, [] { return core::takeActionLock(0).held(); });
  EXPECT_TRUE(later.get());
}

TEST(ActionLock, AnotherCopysHoldIsWaitedForAndTakenOnceItLetsGo) {
  base::UniqueHandle other = holdAsAnotherCopy();
  ASSERT_TRUE(other);
  std::vector<core::LockHolder> heard;
  const core::ActionLock refused =
      core::takeActionLock(300, [&](core::LockHolder h) { heard.push_back(h); });
  EXPECT_FALSE(refused.held());
  EXPECT_TRUE(refused.busy);
  EXPECT_EQ(heard, std::vector<core::LockHolder>{core::LockHolder::otherCopy});

  // The other copy ends its change while this one waits without a limit.
  std::promise<void> waiting;
  std::thread letGo([&] {
    waiting.get_future().wait();
    other.reset();
  });
  const core::ActionLock taken =
      core::takeActionLock(-1, [&](core::LockHolder) { waiting.set_value(); });
  letGo.join();
  EXPECT_TRUE(taken.held()) << taken.error.message();
  // While this copy holds it, another copy's open fails as this one's did.
  EXPECT_FALSE(holdAsAnotherCopy());
}

// A lock file that others may open is not the program's: it is kept aside unused, and a fresh
// one taken.
TEST(ActionLock, ALockFileOpenToOthersIsSetAsideNeverTrusted) {
  DeleteFileW(base::utf16(lockPath()).c_str());
  base::UniqueHandle planted(CreateFileW(base::utf16(lockPath()).c_str(),
                                         GENERIC_WRITE | WRITE_DAC | READ_CONTROL, 0, nullptr,
                                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(planted);
  // Wine keeps of an access list what maps onto the file's mode: everyone may write.
  ASSERT_FALSE(base::applyAccess(planted.get(), L"D:(A;;FA;;;WD)"));
  ASSERT_TRUE(base::openToOthers(planted.get()).value);
  planted.reset();

  const core::ActionLock lock = core::takeActionLock(0);
  EXPECT_TRUE(lock.held()) << lock.error.message();
  bool setAside = false;
  for (const std::string& name : base::entryNames(core::dataDir()))
    setAside = setAside || name.starts_with(std::string(core::kLockFileName) + ".bad-");
  EXPECT_TRUE(setAside) << "the planted lock file was used";
}

// A copy keeps the state in memory; another copy that saved meanwhile must not be overwritten
// with what this one knew before.
TEST(ActionLock, StateFilesAnotherCopyWroteAreReadAgainOnceTaken) {
  core::loadSettings();
  ASSERT_FALSE(core::updateSettings([](core::appSettings& s) { s.autoBoost = false; }));
  // The other copy saves its settings while this one holds no lock.
  testsupport::writeText(core::settingsPath(), R"({"autoBoost": true})");
  EXPECT_FALSE(core::settingsSnapshot().autoBoost);
  {
    const core::ActionLock lock = core::takeActionLock();
    ASSERT_TRUE(lock.held());
    EXPECT_TRUE(core::settingsSnapshot().autoBoost);
  }
  // What this copy wrote itself is not read again.
  ASSERT_FALSE(core::updateSettings([](core::appSettings& s) { s.autoBoost = false; }));
  const core::ActionLock again = core::takeActionLock();
  EXPECT_FALSE(core::settingsSnapshot().autoBoost);
}

}  // namespace
