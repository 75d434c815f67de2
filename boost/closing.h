// Closing processes for the service stopper and the boost: helpers, everything that is not
// needed, and the selection of what a boost closes.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "boost/proc_rules.h"

namespace boost {

struct killReport {
  std::vector<std::string> closed;  // labels closed, sorted
  int count = 0;                    // processes terminated
};
TESSARUNE_RECORD(killReport, closed, count)

// Terminates the background helpers that have a label, unless the user keeps them open.
killReport killUnneededProcesses();

// The helpers, then every process outside the Windows folder that is neither critical nor
// kept open (by the built-in patterns, as a game, or by the user).
killReport closeEverythingElse();

// What a boost would close right now. `exclude` holds lower-case exe names; with
// `protectGames`, games, anti-cheats and launchers are spared.
std::vector<boostTarget> boostTargetsFor(const nameSet& exclude, bool protectGames);

// The user's keep-open list from the settings, as lower-case names.
nameSet settingsKeepSet();

}  // namespace boost
