// Tweaks that something other than Tessarune turned back (usually a Windows update): their
// backup exists but they are off. Each is named once in the activity log when the tweak list
// first finds it so. Free of Windows calls.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/activity.h"
#include "tweaks/view.h"

namespace tweaks {

inline constexpr const char* kChangedBack = "Changed back outside Tessarune";

// Whether the view shows a tweak changed back behind the program's back.
bool changedBack(const tweakView& v);

// The names of the tweaks changed back that have not been named yet, in list order. `seen`
// holds, per id, whether the tweak was changed back at the last look in this run, and is
// brought up to date. A tweak not looked at yet in this run counts as named when the newest
// log entry about it (newest first in `recent`) already says it was changed back, so a restart
// does not name it again.
std::vector<std::string> changedBackNews(const std::vector<tweakView>& views,
                                         std::map<std::string, bool>& seen,
                                         const std::vector<core::activity>& recent);

}  // namespace tweaks
