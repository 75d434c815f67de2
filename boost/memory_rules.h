// How "Release memory" turns the system's answers into its report, and which processes keep
// their working sets; free of Windows calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace boost {

// The memory-list record of information class 80 (176 bytes on 64-bit Windows).
struct systemMemoryListInfo {
  uint64_t ZeroPageCount = 0;
  uint64_t FreePageCount = 0;
  uint64_t ModifiedPageCount = 0;
  uint64_t ModifiedNoWritePageCount = 0;
  uint64_t BadPageCount = 0;
  uint64_t PageCountByPriority[8] = {};  // standby pages by priority 0 to 7
  uint64_t RepurposedPageCountByPriority[8] = {};
  uint64_t ModifiedPageCountHighPriority = 0;
};
static_assert(sizeof(systemMemoryListInfo) == 176);

struct memReport {
  uint64_t freeBefore = 0;  // zeroed plus free pages, bytes
  uint64_t freeAfter = 0;
  uint64_t usedBefore = 0;  // total minus available physical memory, bytes
  uint64_t usedAfter = 0;
  uint64_t standbyBefore = 0;
  uint64_t total = 0;
  int trimmed = 0;  // processes whose working set was emptied
  bool purged = false;
  std::string note;  // left out when empty
};

template <class BasicJsonType>
void to_json(BasicJsonType& j, const memReport& r) {
  j = BasicJsonType::object();
  j["freeBefore"] = r.freeBefore;
  j["freeAfter"] = r.freeAfter;
  j["usedBefore"] = r.usedBefore;
  j["usedAfter"] = r.usedAfter;
  j["standbyBefore"] = r.standbyBefore;
  j["total"] = r.total;
  j["trimmed"] = r.trimmed;
  j["purged"] = r.purged;
  if (!r.note.empty()) j["note"] = r.note;
}

inline constexpr const char* kPurgeRefusedNote =
    "Windows didn't allow clearing the standby cache, so only background apps were trimmed.";

// Name prefixes of processes whose working set is never emptied.
const std::vector<std::string>& trimSpared();
// Whether the lower-cased exe name begins with a trimSpared entry.
bool isTrimSpared(std::string_view name);

// (free bytes, standby bytes) of a memory-list record: pages of 4096 bytes.
std::pair<uint64_t, uint64_t> pageBytes(const systemMemoryListInfo& info);

// What the steps of a release saw, in order.
struct memReadings {
  std::pair<uint64_t, uint64_t> before;  // (total, available) physical bytes; (0, 0) on failure
  std::optional<systemMemoryListInfo> listsBefore;
  int trimmed = 0;
  int32_t purgeStatus = 0;  // NTSTATUS of the standby purge
  std::pair<uint64_t, uint64_t> after;
  std::optional<systemMemoryListInfo> listsAfter;  // only asked for when listsBefore came
};
memReport composeMemReport(const memReadings& seen);

}  // namespace boost
