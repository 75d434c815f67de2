// A run as SYSTEM (a deployment tool's agent, a scheduled task) goes through every account of
// the PC: per-user settings live in each account's own hive, and each account's records are
// its own. Run by an administrator, a mode acts on that administrator's own account.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "system/profiles.h"

namespace app {

// Runs `mode` once for each profile, acting for its account with its hive reached (loaded for
// the run when Windows has not loaded it), and says on the output whose turn it is. A profile
// whose hive cannot be reached is named with the reason and counts as a failure; the others
// still run. The exit code: refused as soon as one run is refused, else a failure when any run
// failed, else a restart when any asked for one, else done.
int runForAccounts(const std::vector<sys::userProfile>& profiles, const std::function<int()>& mode);

// Whether a tweak changes per-user settings only, so that it acts once for each account.
bool perUserTweak(const std::string& id);

}  // namespace app
