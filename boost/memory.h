// "Release memory": empties the working sets of background processes, writes the modified
// page list to disk and purges the standby list, measuring free memory around it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "base/error.h"
#include "boost/memory_rules.h"

namespace boost {

// The system's memory lists (information class 80); nothing when the query is refused.
std::optional<systemMemoryListInfo> memLists();
// (free bytes, standby bytes, ok); (0, 0, false) when the memory lists cannot be read.
std::tuple<uint64_t, uint64_t, bool> freePages();
// Empties the working set of every process not spared; the number emptied.
int trimWorkingSets();

// Never fails: a refused purge shows as purged false with a note.
memReport releaseMemory();

}  // namespace boost
