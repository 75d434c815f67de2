#include "boost/closing.h"

#include "core/settings.h"
#include "system/procs.h"

namespace boost {

namespace {

killReport terminateAll(const std::vector<pick>& picks, killReport report = {}) {
  std::vector<closeOutcome> outcomes;
  for (const std::string& label : report.closed) outcomes.push_back({label, true});
  for (const pick& p : picks) {
    if (!sys::terminate(p.pid, p.image)) continue;
    outcomes.push_back({p.label, true});
    report.count += 1;
  }
  std::vector<std::string> failed;
  tallyOutcomes(outcomes, report.closed, failed);
  return report;
}

}  // namespace

nameSet settingsKeepSet() {
  return keepSetOf(core::settingsSnapshot().keepOpen.value_or(std::vector<std::string>{}));
}

killReport killUnneededProcesses() {
  return terminateAll(pickUnneeded(sys::otherProcs(), settingsKeepSet()));
}

killReport closeEverythingElse() {
  killReport report = killUnneededProcesses();
  const nameSet keep = settingsKeepSet();
  return terminateAll(
      pickEverythingElse(sys::otherProcs(), sys::windowsFolder(), sys::exeNameOf, keep),
      std::move(report));
}

std::vector<boostTarget> boostTargetsFor(const nameSet& exclude, bool protectGames) {
  return selectBoostTargets(sys::otherProcs(), sys::windowsFolder(), sys::exeNameOf, exclude,
                            protectGames);
}

}  // namespace boost
