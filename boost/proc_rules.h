// The decision rules over processes, kept free of Windows calls: which processes a listing
// shows, which an operation closes, how they are labelled and grouped. The functions that
// walk the real process list (procs.h, apps.h, closing.h) feed them what the system answers.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "system/procs.h"

namespace boost {

// The process list's records, as the rules read them.
using sys::exeName;
using sys::procRow;

// One process a boost would close.
struct boostTarget {
  uint32_t pid = 0;
  std::string base;   // lower-case exe name
  std::string label;  // display label
  std::string full;   // full image path; empty for helpers picked by name alone
};
TESSARUNE_RECORD(boostTarget, pid, base, label, full)

// One row of the "apps" list.
struct appGroup {
  std::string exe;  // exe of the first process seen in the group
  std::string name;
  int processes = 0;
  uint64_t memory = 0;  // working sets of the group's processes, bytes
  std::string kind;
  bool suggested = false;
};
TESSARUNE_RECORD(appGroup, exe, name, processes, memory, kind, suggested)

// One row of the "closableApps" list.
struct closable {
  std::string exe;
  std::string name;
  bool keep = false;
  bool running = false;
  int processes = 0;
};
TESSARUNE_RECORD(closable, exe, name, keep, running, processes)

using nameSet = std::set<std::string, std::less<>>;
using exeNameLookup = std::function<exeName(uint32_t pid)>;
using memoryLookup = std::function<uint64_t(uint32_t pid)>;

// The path lies anywhere under the Windows folder.
bool underWindowsFolder(std::string_view windowsFolder, std::string_view path);

std::string appLabel(std::string_view full, std::string_view base);
bool keepOpen(std::string_view full, std::string_view base);
bool supportsGame(std::string_view full, std::string_view base);

// The name "apps" shows and "closeApps" matches: the known app's name, else the file stem.
std::string appNameOf(std::string_view full, std::string_view base);

// The keep-open list as stored: trimmed, lower-cased, without empties or repeats, sorted.
std::vector<std::string> normalizeKeepOpen(const std::vector<std::string>& names);
// The stored keep-open entries as a set of lower-case names.
nameSet keepSetOf(const std::vector<std::string>& entries);

// A process chosen for closing, with the label it is reported under and the lower-case exe
// name it was chosen by, which must still be the process's image when it is closed.
struct pick {
  uint32_t pid = 0;
  std::string label;
  std::string image;
};

// The background apps among the rows, grouped and ordered by processes, then memory, both
// descending.
std::vector<appGroup> groupBackgroundApps(const std::vector<procRow>& rows,
                                          const std::string& windowsFolder,
                                          const exeNameLookup& nameOf, const memoryLookup& memOf);

// The processes of the named apps (exact names), labelled with their app names.
std::vector<pick> pickApps(const std::vector<procRow>& rows, const std::string& windowsFolder,
                           const exeNameLookup& nameOf, const std::vector<std::string>& appNames);

// Helpers with a non-empty label that are neither critical nor kept open by the user.
std::vector<pick> pickUnneeded(const std::vector<procRow>& rows, const nameSet& keep);

// Everything outside the Windows folder that is not critical, kept open by a pattern or
// kept open by the user.
std::vector<pick> pickEverythingElse(const std::vector<procRow>& rows,
                                     const std::string& windowsFolder, const exeNameLookup& nameOf,
                                     const nameSet& keep);

// The processes a boost closes, in snapshot order.
std::vector<boostTarget> selectBoostTargets(const std::vector<procRow>& rows,
                                            const std::string& windowsFolder,
                                            const exeNameLookup& nameOf, const nameSet& exclude,
                                            bool protectGames);

// The "closableApps" rows: one per running exe among the targets, then the kept entries
// that are not running; kept rows first, each part by lower-cased name.
std::vector<closable> closableRows(const std::vector<boostTarget>& targets, const nameSet& keep);

// What closing one chosen process came to.
struct closeOutcome {
  std::string label;
  bool closed = false;
};
// Labels closed at least once, and labels tried but never closed; both sorted by bytes.
void tallyOutcomes(const std::vector<closeOutcome>& outcomes, std::vector<std::string>& closed,
                   std::vector<std::string>& failed);

}  // namespace boost
