#include "base/files.h"

#include <windows.h>

#include <atomic>
#include <optional>
#include <vector>

#include "base/handle.h"
#include "base/security.h"
#include "base/text.h"
#include "base/tree.h"
#include "base/utf.h"
#include "base/winerror.h"

namespace base {

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '\\' && out.back() != '/') out += '\\';
  out += name;
  return out;
}

std::string dirOf(std::string_view path) {
  const size_t at = path.find_last_of("\\/");
  if (at == std::string_view::npos) return ".";
  if (at == 2 && path[1] == ':') return std::string(path.substr(0, 3));
  return std::string(path.substr(0, at));
}

std::string baseName(std::string_view path) {
  const size_t at = path.find_last_of("\\/");
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string fileStem(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The extension is the text from the path's last dot, unless a separator follows it.
  const size_t dot = path.rfind('.');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
    name = name.substr(0, name.size() - (path.size() - dot));
  return std::string(name);
}

std::string getEnv(const std::string& name) {
  const std::wstring wname = utf16(name);
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(0);
    const DWORD n =
        GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return {};
    if (n < value.size()) {
      value.resize(n);
      return utf8(value);
    }
    value.resize(n);
  }
}

namespace {

DWORD attributesOf(const std::string& path) {
  return GetFileAttributesW(utf16(path).c_str());
}

}  // namespace

bool pathExists(const std::string& path) {
  return attributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

Result<FileIdentity> fileIdentity(const std::string& path) {
  UniqueHandle file(CreateFileW(utf16(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !GetFileInformationByHandle(file.get(), &info)) return {{}, lastError()};
  return {FileIdentity{info.dwVolumeSerialNumber,
                       (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow},
          {}};
}

bool isDir(const std::string& path) {
  const DWORD a = attributesOf(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool isFile(const std::string& path) {
  return pathExists(path) && !isDir(path);
}

Error makeDirs(const std::string& path) {
  if (path.empty()) return Error("no folder given");
  if (isDir(path)) return {};
  const std::string parent = dirOf(path);
  if (parent != path && parent != "." && !parent.empty() &&
      !(parent.size() == 3 && parent[1] == ':'))
    if (Error e = makeDirs(parent)) return e;
  if (!CreateDirectoryW(utf16(path).c_str(), nullptr)) {
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS && isDir(path)) return {};
    return winError(code);
  }
  return {};
}

namespace {

// Open for reading while others may go on writing, renaming or deleting it.
UniqueHandle openToRead(const std::string& path) {
  return UniqueHandle(CreateFileW(utf16(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

Result<std::string> readFile(const std::string& path) {
  UniqueHandle file = openToRead(path);
  if (!file) return {{}, lastError()};
  return readAll(file.get());
}

namespace {

// From the file's position to its end, stopping with `tooBig` past `limit` bytes.
Result<std::string> readUpTo(HANDLE file, uint64_t limit, const Error& tooBig) {
  std::string data;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) return {{}, lastError()};
    if (got == 0) break;
    if (data.size() + got > limit) return {{}, tooBig};
    data.append(buffer, got);
  }
  return {std::move(data), {}};
}

}  // namespace

Result<std::string> readFileUpTo(const std::string& path, uint64_t limit, const Error& tooBig) {
  UniqueHandle file = openToRead(path);
  if (!file) return {{}, lastError()};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return {{}, lastError()};
  if (static_cast<uint64_t>(size.QuadPart) > limit) return {{}, tooBig};
  return readUpTo(file.get(), limit, tooBig);  // it may grow meanwhile
}

Result<std::string> readAll(HANDLE file) {
  return readUpTo(file, UINT64_MAX, {});
}

Result<FileTail> readFileTail(const std::string& path, uint64_t bytes) {
  UniqueHandle file = openToRead(path);
  if (!file) return {{}, lastError()};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return {{}, lastError()};
  const uint64_t total = static_cast<uint64_t>(size.QuadPart);
  FileTail tail;
  tail.whole = bytes >= total;
  const uint64_t start = tail.whole ? 0 : total - bytes;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(start);
  if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN)) return {{}, lastError()};
  const uint64_t want = total - start;
  char buffer[65536];
  while (tail.text.size() < want) {
    DWORD got = 0;
    const DWORD ask =
        static_cast<DWORD>(std::min<uint64_t>(sizeof buffer, want - tail.text.size()));
    if (!ReadFile(file.get(), buffer, ask, &got, nullptr)) return {{}, lastError()};
    if (got == 0) break;
    tail.text.append(buffer, got);
  }
  return {std::move(tail), {}};
}

namespace {

Error writeAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(file, data.data(), chunk, &wrote, nullptr)) return lastError();
    data.remove_prefix(wrote);
  }
  return {};
}

}  // namespace

namespace {

// The attributes a replacement is made with, so that a hidden or system file stays one.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

int systemReplace(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup) {
  return ReplaceFileW(replaced, replacement, backup, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                      nullptr);
}

std::atomic<ReplaceStep> replaceStep{&systemReplace};

bool exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A name beside the target that nothing holds yet, for the temporary or the old copy.
std::wstring freeName(const std::wstring& target, const char* kind, int attempt) {
  return target + utf16(strf(".%s%lu-%d", kind, GetCurrentProcessId(), attempt));
}

struct tempFile {
  std::wstring path;
  Error error;
};

// The data in a new file beside the target, flushed to disk; nothing is left on failure.
tempFile writeTemp(const std::wstring& target, std::string_view data, SECURITY_ATTRIBUTES* sa,
                   DWORD attributes) {
  tempFile out;
  UniqueHandle file;
  for (int attempt = 0; attempt < 100 && !file; ++attempt) {
    out.path = freeName(target, "tmp", attempt);
    file.reset(
        CreateFileW(out.path.c_str(), GENERIC_WRITE, 0, sa, CREATE_NEW, attributes, nullptr));
    if (!file && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (!file) {
    out.error = lastError();
    return out;
  }
  out.error = writeAll(file.get(), data);
  if (!out.error && !FlushFileBuffers(file.get())) out.error = lastError();
  file.reset();
  if (out.error) DeleteFileW(out.path.c_str());
  return out;
}

// Swaps the new file in over the existing one, which waits under a name of its own until the
// swap is done. ReplaceFileW can stop halfway: after 1176 or 1175 both files keep their names,
// after 1177 the old file sits under the backup name and the target name is empty (and without
// a backup name, 1176 leaves the old content gone). Whatever happened, the target ends holding
// the new content or the old one.
Error swapIn(const std::wstring& target, const std::wstring& temp) {
  std::wstring old;
  for (int attempt = 0; attempt < 100; ++attempt) {
    old = freeName(target, "old", attempt);
    if (!exists(old)) break;
  }
  if (replaceStep.load()(target.c_str(), temp.c_str(), old.c_str())) {
    DeleteFileW(old.c_str());
    return {};
  }
  const DWORD code = GetLastError();
  if (exists(target)) {
    DeleteFileW(temp.c_str());
    return winError(code);
  }
  if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(old.c_str());
    return {};
  }
  if (exists(old) && MoveFileExW(old.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temp.c_str());
    return winError(code);
  }
  // Neither copy could be put back in place: both stay where they are, and the message says
  // where, so that nothing is lost.
  std::string where = "the new content is in " + utf8(temp);
  if (exists(old)) where += " and the old content in " + utf8(old);
  return Error(winErrorText(code) + "; " + where);
}

}  // namespace

ReplaceStep setReplaceStep(ReplaceStep step) {
  return replaceStep.exchange(step ? step : &systemReplace);
}

Error linkRefused(const std::string& path) {
  return Error(baseName(path) + " is a link to another place, so Tessarune won't change it");
}

namespace {

// The user's folders, from the drive down to the file's own, held as themselves for as long as
// the file is written: none of them can be swapped for a link meanwhile, and one that is a link
// already is refused by name.
Result<HeldFolder> holdUsersFolders(const std::string& path) {
  const std::string folder = dirOf(path);
  auto held = HeldFolder::open(folder);
  if (held.ok()) return held;
  for (size_t at = folder.find('\\', 3);; at = folder.find('\\', at + 1)) {
    const std::string above = folder.substr(0, at);
    const DWORD attributes = GetFileAttributesW(utf16(above).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      return {{}, linkRefused(above)};
    if (at == std::string::npos) break;
  }
  return held;
}

}  // namespace

Error writeFileAtomic(const std::string& path, std::string_view data, const WriteOptions& options) {
  const std::wstring target = utf16(path);
  std::optional<AccessAttributes> made;
  if (options.access) {
    made.emplace(options.access);
    if (!made->get()) return made->error();
  }
  DWORD old = INVALID_FILE_ATTRIBUTES;
  HeldFolder folders;
  if (options.keepExisting) {
    auto held = holdUsersFolders(path);
    if (!held.ok()) return held.error;
    folders = std::move(held.value);
    old = GetFileAttributesW(target.c_str());
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_REPARSE_POINT))
      return linkRefused(path);
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY))
      return winError(ERROR_ACCESS_DENIED);
  }
  const bool existed = old != INVALID_FILE_ATTRIBUTES;
  const DWORD attributes =
      existed && (old & kKeptAttributes) ? (old & kKeptAttributes) : FILE_ATTRIBUTE_NORMAL;
  tempFile temp = writeTemp(target, data, made ? made->get() : nullptr, attributes);
  if (temp.error) return temp.error;
  if (!options.keepExisting || !existed) {
    if (MoveFileExW(temp.path.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return {};
    Error e = lastError();
    DeleteFileW(temp.path.c_str());
    return e;
  }
  // A read-only file is the user's choice: it is lifted for the swap and put back on whatever
  // the path holds afterwards.
  const bool readOnly = old & FILE_ATTRIBUTE_READONLY;
  if (readOnly && !SetFileAttributesW(target.c_str(), old & ~FILE_ATTRIBUTE_READONLY)) {
    Error e = lastError();
    DeleteFileW(temp.path.c_str());
    return e;
  }
  // ReplaceFileW carries the original's times and access rights over to the new content.
  Error e = swapIn(target, temp.path);
  if (readOnly) {
    const DWORD now = GetFileAttributesW(target.c_str());
    if (now != INVALID_FILE_ATTRIBUTES)
      SetFileAttributesW(target.c_str(), (now | FILE_ATTRIBUTE_READONLY) & ~FILE_ATTRIBUTE_NORMAL);
  }
  return e;
}

Result<FileBytes> readFileItself(const std::string& path) {
  const std::wstring wide = utf16(path);
  const DWORD before = GetFileAttributesW(wide.c_str());
  if (before != INVALID_FILE_ATTRIBUTES && (before & FILE_ATTRIBUTE_REPARSE_POINT))
    return {{}, linkRefused(path)};
  UniqueHandle file(CreateFileW(wide.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {{{}, true}, {}};
    return {{}, winError(code)};
  }
  // Checked again on the handle: the path may have been swapped for a link since.
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) return {{}, lastError()};
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return {{}, linkRefused(path)};
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {{}, winError(ERROR_ACCESS_DENIED)};
  auto read = readAll(file.get());
  return {{std::move(read.value), false}, read.error};
}

Error appendFile(const std::string& path, std::string_view data) {
  UniqueHandle file(CreateFileW(utf16(path).c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return lastError();
  return writeAll(file.get(), data);
}

Result<std::string> keepAside(const std::string& path) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  const std::string stem = path + strf(".bad-%04d%02d%02d-%02d%02d%02d", t.wYear, t.wMonth, t.wDay,
                                       t.wHour, t.wMinute, t.wSecond);
  for (int n = 0; n < 1000; ++n) {
    const std::string aside = n ? stem + strf("-%d", n) : stem;
    if (MoveFileExW(utf16(path).c_str(), utf16(aside).c_str(), MOVEFILE_WRITE_THROUGH))
      return {aside, {}};
    const DWORD code = GetLastError();
    if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS) return {{}, winError(code)};
  }
  return fail<std::string>("no free name to keep the file aside");
}

std::vector<std::string> entryNames(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  UniqueFind find(FindFirstFileW(utf16(joinPath(folder, "*")).c_str(), &found));
  if (!find) return names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(utf8(name));
  } while (FindNextFileW(find.get(), &found));
  return names;
}

}  // namespace base

namespace base {

bool writable(const std::string& folder) {
  const std::wstring dir = utf16(folder);
  for (int attempt = 0; attempt < 50; ++attempt) {
    const std::wstring name =
        dir + (dir.empty() || dir.back() == L'\\' ? L"" : L"\\") +
        utf16(strf(".w%lu-%lu-%d", GetCurrentProcessId(), GetTickCount(), attempt));
    UniqueHandle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (file) return true;
    if (GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

}  // namespace base
