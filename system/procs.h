// The running processes as the system reports them: snapshots, image paths, working sets,
// memory totals and termination.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sys {

// One snapshot entry.
struct procRow {
  uint32_t pid = 0;
  std::string name;  // the exe file name from the snapshot, lower-cased
};

// A process's image: its full path and lower-case exe file name; both empty when unknown.
struct exeName {
  std::string full;
  std::string base;
};

// Whether the walk over the snapshot looks at the row at all: process ids 0 to 4 and the
// program's own process are never touched.
bool walkSkips(uint32_t pid, uint32_t ownPid);

// Who runs a process: its session and its account's SID; known is false when either cannot be
// read.
struct procOwner {
  bool known = false;
  uint32_t session = 0;
  std::string sid;
};
// Whether the program may react to a process or close it on its own: one of the program's own
// session, run by the program's own account. Another account's programs (fast user switching,
// a shared PC) and a process whose owner cannot be read are never touched.
bool ownSessionProc(const procOwner& proc, const procOwner& self);
procOwner ownerOf(uint32_t pid);
// The path lies in one of the Windows system folders (windowsFolder lower-cased, no
// trailing backslash).
bool isWindowsPathIn(std::string_view windowsFolder, std::string_view path);

// The system's MEMORYSTATUSEX, field for field.
struct memoryStatusEx {
  uint32_t Length = 64;
  uint32_t MemoryLoad = 0;
  uint64_t TotalPhys = 0;
  uint64_t AvailPhys = 0;
  uint64_t TotalPageFile = 0;
  uint64_t AvailPageFile = 0;
  uint64_t TotalVirtual = 0;
  uint64_t AvailVirtual = 0;
  uint64_t AvailExtendedVirtual = 0;
};

// Every process in a fresh snapshot, in the system's order; empty when none can be taken.
std::vector<procRow> snapshotProcs();
// The entries of a fresh snapshot; 0 when none can be taken.
int processCount();
// A fresh snapshot without process ids 0 to 4, this program's own process and every process
// of another session or account (ownSessionProc): what every walk that may touch processes,
// or start something because a process runs, starts from.
std::vector<procRow> otherProcs();

// GlobalMemoryStatusEx's answer, or nothing when the call fails.
std::optional<memoryStatusEx> memoryStatus();
// (total physical bytes, available physical bytes); (0, 0) when the call fails.
std::pair<uint64_t, uint64_t> memNumbers();

// The image path and lower-case exe name; both empty when the process cannot be queried.
exeName exeNameOf(uint32_t pid);
// The working set in bytes; 0 when unavailable.
uint64_t memOf(uint32_t pid);

// GetWindowsDirectoryW lower-cased, or "c:\windows" when the call fails.
std::string windowsFolder();
// The path lies in one of the Windows system folders (System32, SysWOW64, SystemApps,
// ImmersiveControlPanel).
bool isWindowsPath(const std::string& path);

// Terminates the process with exit code 0 when its image is still the lower-case exe name it
// was chosen by; the check and the termination go through one handle, so a process id reused
// in between is never hit. False when it cannot be opened, checked or terminated.
bool terminate(uint32_t pid, const std::string& image);

}  // namespace sys
