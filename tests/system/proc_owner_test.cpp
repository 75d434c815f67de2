// What the game watcher and the guard may react to: only processes of the program's own
// session and account. Wine runs every process in one session as one account, so the rule is
// tested over owners built here, and the real list is seen to keep this account's processes.
#include <windows.h>

#include <gtest/gtest.h>

#include "system/procs.h"

namespace {

TEST(ProcessOwners, OnlyTheOwnSessionAndAccountCount) {
  const sys::procOwner self{true, 2, "S-1-5-21-1-2-3-1001"};
  struct Case {
    sys::procOwner proc;
    bool counts;
  };
  const Case cases[] = {
      {{true, 2, "S-1-5-21-1-2-3-1001"}, true},
      {{true, 2, "s-1-5-21-1-2-3-1001"}, true},    // SIDs ignore letter case
      {{true, 3, "S-1-5-21-1-2-3-1001"}, false},   // the same account signed in twice
      {{true, 2, "S-1-5-21-1-2-3-1002"}, false},   // another account in this session (runas)
      {{true, 0, "S-1-5-18"}, false},              // a service
      {{false, 2, "S-1-5-21-1-2-3-1001"}, false},  // owner unreadable
      {{true, 2, ""}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sys::ownSessionProc(c.proc, self), c.counts) << c.proc.session << " " << c.proc.sid;
  EXPECT_FALSE(sys::ownSessionProc(self, sys::procOwner{}));
}

TEST(ProcessOwners, TheRealListKeepsThisAccountsProcesses) {
  const sys::procOwner self = sys::ownerOf(GetCurrentProcessId());
  ASSERT_TRUE(self.known);
  EXPECT_FALSE(self.sid.empty());
  // Wine's own services run as this account and session too, so the list is not empty.
  EXPECT_FALSE(sys::otherProcs().empty());
}

}  // namespace
