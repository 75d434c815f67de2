#include "core/action_lock.h"

#include <windows.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/handle.h"
#include "base/security.h"
#include "base/text.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "core/activity.h"
#include "core/datadir.h"

namespace core {

namespace {

using Clock = std::chrono::steady_clock;

// Threads of this process take turns through this mutex before one of them opens the file;
// the file then stands for the whole process towards other copies.
std::timed_mutex inProcess;
// The open lock file while some thread of this process holds the lock. Guarded by inProcess.
HANDLE lockFile = nullptr;
// How deep the current thread holds the lock: re-entry only counts.
thread_local int depth = 0;

// What this copy last read or wrote of a state file: the file (a save replaces it by a new
// one), its size and its last write.
struct Stamp {
  bool exists = false;
  uint64_t volume = 0, index = 0, size = 0, written = 0;
  bool operator==(const Stamp&) const = default;
};

struct Watched {
  std::function<std::string()> path;
  std::function<void()> reload;
};

// Guards the stamps and the watched files.
std::mutex stampGuard;
std::map<std::string, Stamp>& stamps() {
  static std::map<std::string, Stamp> known;
  return known;
}
std::vector<Watched>& watched() {
  static std::vector<Watched> files;
  return files;
}

Stamp stampOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return {};
  return {true, info.dwVolumeSerialNumber,
          (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
          (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
          (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
              info.ftLastWriteTime.dwLowDateTime};
}

Stamp stampAt(const std::string& path) {
  base::UniqueHandle file(
      CreateFileW(base::utf16(path).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return file ? stampOf(file.get()) : Stamp{};
}

std::string keyOf(const std::string& path) {
  return base::lower(path);
}

// Reads again every watched file another copy changed since this copy knew it. Callers hold
// inProcess.
void readChangedLocked() {
  std::vector<Watched> files;
  {
    std::lock_guard guard(stampGuard);
    files = watched();
  }
  for (const Watched& w : files) {
    const std::string path = w.path();
    std::optional<Stamp> known;
    {
      std::lock_guard guard(stampGuard);
      if (auto it = stamps().find(keyOf(path)); it != stamps().end()) known = it->second;
    }
    // A file this copy never read was loaded before it was watched, or never existed.
    if (stampAt(path) != known.value_or(Stamp{})) w.reload();
  }
}

// A lock file someone else made (or a link in its place) is never trusted: it is kept aside,
// and a fresh one made.
bool trusted(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
    return false;
  const auto owned = base::ownedByAdmins(file);
  const auto open = base::openToOthers(file);
  return owned.ok() && owned.value && open.ok() && !open.value;
}

}  // namespace

void readChangedStateFiles() {
  // While a change of this copy runs, no other copy can have written anything, and reading a
  // file again then would race this copy's own saves: nothing to do.
  if (depth > 0 || !inProcess.try_lock()) return;
  try {
    readChangedLocked();
  } catch (...) {
    // The records stay as this copy knew them; the stamps still tell the next reader.
  }
  inProcess.unlock();
}

namespace {

bool pastDeadline(const std::optional<Clock::time_point>& deadline) {
  return deadline && Clock::now() >= *deadline;
}

}  // namespace

ActionLock::~ActionLock() {
  if (!held_ || depth <= 0) return;
  if (--depth > 0) return;
  CloseHandle(lockFile);
  lockFile = nullptr;
  inProcess.unlock();
}

ActionLock takeActionLock(int waitMs, const std::function<void(LockHolder)>& waiting) {
  ActionLock lock;
  if (depth > 0) {
    ++depth;
    lock.held_ = true;
    return lock;
  }
  std::optional<Clock::time_point> deadline;
  if (waitMs >= 0) deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  bool told = false;
  auto tell = [&](LockHolder holder) {
    if (!told && waiting) waiting(holder);
    told = true;
  };
  if (!inProcess.try_lock()) {
    tell(LockHolder::thisCopy);
    const bool got = deadline ? inProcess.try_lock_until(*deadline) : (inProcess.lock(), true);
    if (!got) {
      lock.busy = true;
      lock.error = base::Error("another change is still being made");
      return lock;
    }
  }
  for (;;) {
    heldFile file = holdDataFile(kLockFileName);
    if (file.handle) {
      lockFile = file.handle;
      break;
    }
    if (!file.busy || pastDeadline(deadline)) {
      inProcess.unlock();
      lock.busy = file.busy;
      lock.error =
          file.busy ? base::Error("another copy of Tessarune is still making changes") : file.error;
      return lock;
    }
    tell(LockHolder::otherCopy);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  depth = 1;
  lock.held_ = true;
  try {
    readChangedLocked();
  } catch (...) {
    // The records stay as this copy knew them; the stamps still tell the next taker.
  }
  return lock;
}

heldFile holdDataFile(const std::string& name) {
  const std::string path = base::joinPath(dataDir(), name);
  base::AccessAttributes access(L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)");
  for (int attempt = 0; attempt < 3; ++attempt) {
    HANDLE file = CreateFileW(
        base::utf16(path).c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL, 0, access.get(),
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
        return {nullptr, true, {}};
      return {nullptr, false, base::winError(code)};
    }
    if (trusted(file)) return {file, false, {}};
    CloseHandle(file);
    if (!base::keepAside(path).ok()) break;
    logActivity("Data folder", "Set aside " + name + ": it wasn't made by Tessarune");
  }
  return {nullptr, false, base::Error("couldn't make " + name + " in the data folder")};
}

bool holdsActionLock() {
  return depth > 0;
}

void watchStateFile(std::function<std::string()> path, std::function<void()> reload) {
  std::lock_guard guard(stampGuard);
  watched().push_back({std::move(path), std::move(reload)});
}

void noteStateFile(const std::string& path) {
  const Stamp now = stampAt(path);
  std::lock_guard guard(stampGuard);
  stamps()[keyOf(path)] = now;
}

}  // namespace core

namespace core {

void noteStateFile(const std::string& path, void* readThrough) {
  const Stamp now = stampOf(static_cast<HANDLE>(readThrough));
  std::lock_guard guard(stampGuard);
  stamps()[keyOf(path)] = now;
}

}  // namespace core
