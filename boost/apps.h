// "Close background apps" and the keep-open list of the page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "boost/proc_rules.h"

namespace boost {

struct closeReport {
  std::vector<std::string> closed;  // apps of which at least one process was terminated
  std::vector<std::string> failed;  // apps tried of which no process could be terminated
  int processesBefore = 0;
  int processesAfter = 0;
  int64_t ramFreed = 0;  // bytes
};
TESSARUNE_RECORD(closeReport, closed, failed, processesBefore, processesAfter, ramFreed)

// The running background apps, grouped by app, most processes first, then most memory.
std::vector<appGroup> listBackgroundApps();

// Terminates every process of the named apps (names as "apps" gives them), waits 1.2 s and
// reports what closed and what memory came free.
closeReport closeApps(const std::vector<std::string>& names);

// What a boost would close, one row per exe, with the user's keep-open choices, including
// kept apps that are not running.
std::vector<closable> closableApps();

// Replaces the keep-open list and saves the settings; the list in memory is replaced even
// when the save fails.
base::Error setKeepOpen(const std::vector<std::string>& names);

}  // namespace boost
