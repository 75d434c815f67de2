/*
 * Lists the running processes and answers questions about single ones by pid: owner, image, memory
 * use. The lists come from a fresh snapshot each time, while the questions open the process anew,
 * so a process may have ended in between; a failed query gives an empty or zero answer rather than
 * an error. otherProcs joins both, passing each snapshot row and its owner through the rules
 * walkSkips and ownSessionProc. terminate checks the image again before it ends anything.
 */
#include "system/procs.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <sddl.h>

#include <vector>

#include "base/files.h"
#include "base/handle.h"
#include "base/text.h"
#include "base/utf.h"

namespace sys {

namespace {

// Walks a fresh process snapshot; false when none can be taken.
template <class Visit>
bool walkSnapshot(Visit visit) {
  base::UniqueHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snap) return false;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the size is set beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snap.get(), &entry); more;
       more = Process32NextW(snap.get(), &entry))
    visit(entry);
  return true;
}

}  // namespace

std::vector<procRow> snapshotProcs() {
  std::vector<procRow> rows;
  walkSnapshot([&](const PROCESSENTRY32W& e) {
    rows.push_back({e.th32ProcessID, base::lower(base::utf8(e.szExeFile))});
  });
  // Without a snapshot the list is simply empty, and processCount likewise gives 0.
  return rows;
}

int processCount() {
  int count = 0;
  walkSnapshot([&](const PROCESSENTRY32W&) { ++count; });
  return count;
}

std::vector<procRow> otherProcs() {
  std::vector<procRow> rows = snapshotProcs();
  const uint32_t own = GetCurrentProcessId();
  // If the program's own owner cannot be read, ownSessionProc refuses every row and the list comes
  // out empty.
  const procOwner self = ownerOf(own);
  std::erase_if(rows, [&](const procRow& r) {
    // The pid rule comes first, which spares opening the system's own low pids and this process.
    return walkSkips(r.pid, own) || !ownSessionProc(ownerOf(r.pid), self);
  });
  return rows;
}

procOwner ownerOf(uint32_t pid) {
  procOwner owner;
  DWORD session = 0;
  if (!ProcessIdToSessionId(pid, &session)) return owner;
  base::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  HANDLE raw = nullptr;
  if (!process || !OpenProcessToken(process.get(), TOKEN_QUERY, &raw)) return owner;
  base::UniqueHandle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size ? size : 1);
  // The SID points into buffer, which therefore has to outlive the conversion below.
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return owner;
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
    return owner;
  owner.sid = base::utf8(text);
  LocalFree(text);
  owner.session = session;
  // Set last, once both session and SID are in hand; ownSessionProc matches nothing that is not
  // known.
  owner.known = true;
  return owner;
}

std::optional<memoryStatusEx> memoryStatus() {
  MEMORYSTATUSEX status{};
  // GlobalMemoryStatusEx fails unless the length is filled in first.
  status.dwLength = sizeof(status);
  if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
  return memoryStatusEx{
      status.dwLength,        status.dwMemoryLoad,     status.ullTotalPhys,
      status.ullAvailPhys,    status.ullTotalPageFile, status.ullAvailPageFile,
      status.ullTotalVirtual, status.ullAvailVirtual,  status.ullAvailExtendedVirtual};
}

std::pair<uint64_t, uint64_t> memNumbers() {
  const auto status = memoryStatus();
  if (!status) return {0, 0};
  return {status->TotalPhys, status->AvailPhys};
}

namespace {

exeName imageOf(HANDLE process) {
  wchar_t path[1024];
  DWORD size = 1024;
  // size goes in as the buffer's capacity and comes back as the length without the terminator,
  // hence the view of exactly size characters. A path that does not fit gives an empty name.
  if (!QueryFullProcessImageNameW(process, 0, path, &size)) return {};
  std::string full = base::utf8(std::wstring_view(path, size));
  if (full.empty()) return {};
  // Only the file name is lowered; the full path keeps its case.
  return {full, base::lower(base::baseName(full))};
}

}  // namespace

exeName exeNameOf(uint32_t pid) {
  base::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return {};
  return imageOf(process.get());
}

uint64_t memOf(uint32_t pid) {
  base::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return 0;
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(process.get(), &counters, sizeof(counters))) return 0;
  return counters.WorkingSetSize;
}

std::string windowsFolder() {
  wchar_t path[MAX_PATH];
  const UINT n = GetWindowsDirectoryW(path, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, not a length, and the buffer then holds no
  // usable path.
  if (n == 0 || n >= MAX_PATH) return "c:\\windows";
  return base::lower(base::utf8(std::wstring_view(path, n)));
}

bool isWindowsPath(const std::string& path) {
  return isWindowsPathIn(windowsFolder(), path);
}

bool terminate(uint32_t pid, const std::string& image) {
  base::UniqueHandle process(
      OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  // The image is read through the same handle that is used to terminate, so a pid reused since the
  // caller's snapshot cannot end a different program. image has to be a lower-case file name:
  // "app.exe" can match, "App.exe" never does. An empty one is refused because a failed imageOf is
  // empty too and would equal it.
  if (!process || image.empty() || imageOf(process.get()).base != image) return false;
  // True means that termination was started; the process may still be there for a moment
  // afterwards.
  return TerminateProcess(process.get(), 0) != 0;
}

}  // namespace sys
