#include "boost/memory.h"

#include <windows.h>
#include <psapi.h>

#include "base/handle.h"
#include "base/security.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "system/ntdll.h"
#include "system/procs.h"

namespace boost {

namespace {

constexpr uint32_t kMemoryListClass = 80;  // SystemMemoryListInformation
constexpr uint32_t kFlushModifiedList = 3;
constexpr uint32_t kPurgeStandbyList = 4;

int32_t memoryListCommand(uint32_t command) {
  return sys::ntdll::setSystemInformation(kMemoryListClass, &command, sizeof(command));
}

}  // namespace

std::optional<systemMemoryListInfo> memLists() {
  systemMemoryListInfo info{};
  if (sys::ntdll::querySystemInformation(kMemoryListClass, &info, sizeof(info)) != 0)
    return std::nullopt;
  return info;
}

std::tuple<uint64_t, uint64_t, bool> freePages() {
  const auto info = memLists();
  if (!info) return {0, 0, false};
  const auto [free, standby] = pageBytes(*info);
  return {free, standby, true};
}

int trimWorkingSets() {
  int trimmed = 0;
  for (const sys::procRow& row : sys::otherProcs()) {
    if (isTrimSpared(row.name)) continue;
    base::UniqueHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_SET_QUOTA, FALSE, row.pid));
    if (process && EmptyWorkingSet(process.get())) ++trimmed;
  }
  return trimmed;
}

memReport releaseMemory() {
  base::enablePrivilege("SeProfileSingleProcessPrivilege");
  base::enablePrivilege("SeIncreaseQuotaPrivilege");
  memReadings seen;
  seen.before = sys::memNumbers();
  seen.listsBefore = memLists();
  seen.trimmed = trimWorkingSets();
  memoryListCommand(kFlushModifiedList);
  seen.purgeStatus = memoryListCommand(kPurgeStandbyList);
  // Give the purge a moment to show in the numbers.
  Sleep(400);
  seen.after = sys::memNumbers();
  if (seen.listsBefore) seen.listsAfter = memLists();
  return composeMemReport(seen);
}

}  // namespace boost
