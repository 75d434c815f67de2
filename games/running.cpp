#include "games/running.h"

#include "base/text.h"
#include "system/procs.h"

namespace games {

bool procRunning(std::initializer_list<std::string_view> names) {
  for (const sys::procRow& row : sys::snapshotProcs())
    for (std::string_view name : names)
      if (base::equalFold(row.name, name)) return true;
  return false;
}

}  // namespace games
