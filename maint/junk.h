// Junk cleaning: eight folders of temporary files and caches plus the Recycle Bin, measured
// and emptied on request. Emptying is best effort: what is in use or protected stays, and the
// space freed is measured before and after, never assumed. No walk ever enters a junction or
// symbolic link, so nothing outside a target folder is counted or deleted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/json.h"

namespace maint {

struct cleanTarget {
  std::string id;  // also the key "cleanJunk" selects it by
  std::string name;
  std::string desc;
  std::string path;  // emptied folder; "" for the Recycle Bin and for an unusable folder
  int64_t bytes = 0;
  std::string error;  // why the folder is neither measured nor emptied; left out when empty
};

// The page gets everything but the path.
template <class BasicJsonType>
inline void to_json(BasicJsonType& j, const cleanTarget& t) {
  j = BasicJsonType::object();
  j["id"] = t.id;
  j["name"] = t.name;
  j["desc"] = t.desc;
  j["bytes"] = t.bytes;
  if (!t.error.empty()) j["error"] = t.error;
}

// The eight folder targets, in order, read afresh on every call. A folder whose variable is
// empty or that would cover the Windows folder or the user's profile gets an empty path, so it
// measures 0 and is never emptied. The user's temp folder is used only when it is the profile's
// own or a Temp folder that is no known folder (compared by identity); otherwise its error says
// why.
std::vector<cleanTarget> cleanTargets();

// The size of every file below the folder, links not followed; what cannot be read counts 0.
int64_t dirSize(const std::string& path);

// Deletes everything inside the folder that can be deleted and answers the bytes freed. The
// folder itself stays. A path shorter than four characters, one that cannot be read and one that
// is itself a link are left alone.
int64_t emptyDir(const std::string& path);

// The Recycle Bin's size over all drives, or 0 when it cannot be read.
int64_t recycleBinSize();

// The eight folder targets and the Recycle Bin, measured.
std::vector<cleanTarget> scanJunk();

// Empties the selected targets; unknown ids are ignored. Maps each selected target to the
// bytes freed, 0 included.
std::map<std::string, int64_t> cleanJunk(const std::vector<std::string>& ids);

}  // namespace maint
