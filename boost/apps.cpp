#include "boost/apps.h"

#include <windows.h>

#include "core/settings.h"
#include "boost/closing.h"
#include "system/procs.h"

namespace boost {

std::vector<appGroup> listBackgroundApps() {
  return groupBackgroundApps(sys::otherProcs(), sys::windowsFolder(), sys::exeNameOf, sys::memOf);
}

closeReport closeApps(const std::vector<std::string>& names) {
  closeReport report;
  report.processesBefore = sys::processCount();
  const uint64_t availableBefore = sys::memNumbers().second;
  std::vector<closeOutcome> outcomes;
  for (const pick& p : pickApps(sys::otherProcs(), sys::windowsFolder(), sys::exeNameOf, names))
    outcomes.push_back({p.label, sys::terminate(p.pid, p.image)});
  tallyOutcomes(outcomes, report.closed, report.failed);
  // Terminated processes take a moment to give their memory back.
  Sleep(1200);
  report.processesAfter = sys::processCount();
  const uint64_t availableAfter = sys::memNumbers().second;
  report.ramFreed =
      availableAfter > availableBefore ? static_cast<int64_t>(availableAfter - availableBefore) : 0;
  return report;
}

std::vector<closable> closableApps() {
  return closableRows(boostTargetsFor({}, false), settingsKeepSet());
}

base::Error setKeepOpen(const std::vector<std::string>& names) {
  const std::vector<std::string> keep = normalizeKeepOpen(names);
  return core::updateSettings([&](core::appSettings& s) { s.keepOpen = keep; });
}

}  // namespace boost
