#include "boost/memory.h"

#include <windows.h>
#include <psapi.h>

#include "base/handle.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "boost/ntdll.h"
#include "boost/procs.h"

namespace boost {

namespace {

constexpr uint32_t kMemoryListClass = 80;  // SystemMemoryListInformation
constexpr uint32_t kFlushModifiedList = 3;
constexpr uint32_t kPurgeStandbyList = 4;

int32_t memoryListCommand(uint32_t command) {
  return ntdll::setSystemInformation(kMemoryListClass, &command, sizeof(command));
}

}  // namespace

std::optional<systemMemoryListInfo> memLists() {
  systemMemoryListInfo info{};
  if (ntdll::querySystemInformation(kMemoryListClass, &info, sizeof(info)) != 0)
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
  for (const procRow& row : otherProcs()) {
    if (isTrimSpared(row.name)) continue;
    base::UniqueHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_SET_QUOTA, FALSE, row.pid));
    if (process && EmptyWorkingSet(process.get())) ++trimmed;
  }
  return trimmed;
}

base::Error enablePrivilege(const std::string& name) {
  base::UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put()))
    return base::lastError();
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueW(nullptr, base::utf16(name).c_str(), &privileges.Privileges[0].Luid))
    return base::lastError();
  if (!AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr))
    return base::lastError();
  // The call succeeds without enabling anything when the token lacks the privilege.
  if (GetLastError() == ERROR_NOT_ALL_ASSIGNED) return base::winError(ERROR_NOT_ALL_ASSIGNED);
  return {};
}

memReport releaseMemory() {
  enablePrivilege("SeProfileSingleProcessPrivilege");
  enablePrivilege("SeIncreaseQuotaPrivilege");
  memReadings seen;
  seen.before = memNumbers();
  seen.listsBefore = memLists();
  seen.trimmed = trimWorkingSets();
  memoryListCommand(kFlushModifiedList);
  seen.purgeStatus = memoryListCommand(kPurgeStandbyList);
  // Give the purge a moment to show in the numbers.
  Sleep(400);
  seen.after = memNumbers();
  if (seen.listsBefore) seen.listsAfter = memLists();
  return composeMemReport(seen);
}

}  // namespace boost
