#include "app/single_instance.h"

#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <optional>
#include <set>
#include <thread>

#include "app/winhelpers.h"
#include "core/action_lock.h"
#include "core/program.h"
#include "base/files.h"
#include "base/handle.h"
#include "base/text.h"
#include "base/utf.h"
#include "update/copies.h"
#include "update/version.h"

namespace app {

namespace {

// Held for the life of the process; the system closes it when the process ends.
HANDLE instanceFile = nullptr;

bool raiseOtherCopy() {
  for (const wchar_t* title : {L"Tessarune BETA", L"Tessarune"}) {
    if (HWND other = FindWindowW(nullptr, title)) {
      // A cross-process ShowWindow waits for the other window's thread; the async form does not.
      ShowWindowAsync(other, SW_RESTORE);
      SetForegroundWindow(other);
      return true;
    }
  }
  return false;
}

// A copy that has only just started may not have its window yet.
bool raiseOtherCopyWithin(int waitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    if (raiseOtherCopy()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
}

std::string cleanPath(const std::string& path) {
  const std::wstring wide = base::utf16(path);
  wchar_t buffer[32768];
  const DWORD n =
      GetFullPathNameW(wide.c_str(), static_cast<DWORD>(std::size(buffer)), buffer, nullptr);
  if (n == 0 || n >= std::size(buffer)) return path;
  return base::utf8(std::wstring_view(buffer, n));
}

std::string processImage(HANDLE process) {
  wchar_t buffer[32768];
  DWORD size = static_cast<DWORD>(std::size(buffer));
  if (!QueryFullProcessImageNameW(process, 0, buffer, &size)) return {};
  return base::utf8(std::wstring_view(buffer, size));
}

std::optional<base::FileIdentity> identityOf(const std::string& path) {
  auto identity = base::fileIdentity(path);
  return identity.ok() ? std::optional(identity.value) : std::nullopt;
}

// Whether the path names this program's own file; by identity when both can be read, else
// by the cleaned path text.
bool isOwnFile(const std::string& path, const std::string& own,
               const std::optional<base::FileIdentity>& ownIdentity) {
  if (base::equalFold(cleanPath(path), own)) return true;
  const auto identity = ownIdentity ? identityOf(path) : std::nullopt;
  return identity && *identity == *ownIdentity;
}

std::string windowsFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const UINT n = GetWindowsDirectoryW(buffer, static_cast<UINT>(std::size(buffer)));
  if (n == 0 || n >= std::size(buffer)) return "C:\\Windows";
  return base::utf8(std::wstring_view(buffer, n));
}

long long fileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(base::utf16(path).c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

std::string instanceFileName(unsigned long session) {
  return "instance-" + std::to_string(session) + ".lock";
}

void releaseSingleInstance() {
  if (!instanceFile) return;
  CloseHandle(instanceFile);
  instanceFile = nullptr;
}

Claim claimInstance(int waitMs, int raiseWaitMs) {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  const std::string name = instanceFileName(session);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    const core::heldFile held = core::holdDataFile(name);
    if (!held.busy) {
      instanceFile = static_cast<HANDLE>(held.handle);
      return Claim::claimed;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return raiseOtherCopyWithin(raiseWaitMs) ? Claim::otherRaised : Claim::otherUnseen;
}

bool claimSingleInstance(int waitMs) {
  const Claim claim = claimInstance(waitMs, 5000);
  if (claim == Claim::otherUnseen) messageBox(kBlockedText, "Tessarune", MB_ICONWARNING | MB_OK);
  return claim == Claim::claimed;
}

void closeOldInstances(const std::string& ownPath) {
  base::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return;
  const std::string own = cleanPath(ownPath);
  const auto ownIdentity = identityOf(own);
  const std::string windows = base::lower(windowsFolder());
  const DWORD self = GetCurrentProcessId();
  std::set<std::string> seen;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    const DWORD pid = entry.th32ProcessID;
    if (pid == self || pid <= 4) continue;
    // One handle serves the checks and the termination, so a process id that is reused in
    // between can never be closed unchecked.
    base::UniqueHandle process(OpenProcess(
        PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    if (!process) continue;
    const std::string path = processImage(process.get());
    // The checks that need only the path come first: under Wine every question to a file or a
    // process is a round trip to the server, and most processes run from the Windows folder.
    if (path.empty() || base::lower(path).starts_with(windows)) continue;
    if (!seen.insert(base::lower(path)).second) continue;
    if (isOwnFile(path, own, ownIdentity)) continue;
    const long long size = fileSize(path);
    if (size < update::kMinCopySize || size > update::kMaxCopySize) continue;
    const auto version = update::tessaruneVersionOf(path);
    if (!version || update::newer(*version, core::kVersion)) continue;
    TerminateProcess(process.get(), 0);
    WaitForSingleObject(process.get(), 3000);
  }
}

}  // namespace app
