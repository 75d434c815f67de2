#include "base/files.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "base/handle.h"
#include "base/security.h"
#include "base/text.h"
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

Error writeFileAtomic(const std::string& path, std::string_view data, const wchar_t* access) {
  const std::wstring target = utf16(path);
  std::optional<AccessAttributes> made;
  if (access) {
    made.emplace(access);
    if (!made->get()) return made->error();
  }
  std::wstring temp;
  UniqueHandle file;
  for (int attempt = 0; attempt < 100 && !file; ++attempt) {
    temp = target + utf16(strf(".tmp%lu-%d", GetCurrentProcessId(), attempt));
    file.reset(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, made ? made->get() : nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file && GetLastError() != ERROR_FILE_EXISTS) return lastError();
  }
  if (!file) return lastError();
  Error e = writeAll(file.get(), data);
  if (!e && !FlushFileBuffers(file.get())) e = lastError();
  file.reset();
  if (!e && !MoveFileExW(temp.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    e = lastError();
  if (e) DeleteFileW(temp.c_str());
  return e;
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

Error removeTree(const std::string& path) {
  const DWORD attributes = attributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  const std::wstring wpath = utf16(path);
  if (attributes & FILE_ATTRIBUTE_READONLY)
    SetFileAttributesW(wpath.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return DeleteFileW(wpath.c_str()) ? Error{} : lastError();
  }
  Error first;
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW found;
    UniqueFind find(FindFirstFileW(utf16(joinPath(path, "*")).c_str(), &found));
    if (find) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        Error e = removeTree(joinPath(path, utf8(name)));
        if (e && !first) first = e;
      } while (FindNextFileW(find.get(), &found));
    }
  }
  if (!RemoveDirectoryW(wpath.c_str()) && !first) first = lastError();
  return first;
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
