#include "base/folders.h"

#include <windows.h>
#include <shlobj.h>

#include "base/text.h"
#include "base/utf.h"

namespace base {

namespace {

using FolderCall = UINT(WINAPI*)(LPWSTR, UINT);

std::string folderFrom(FolderCall call, const char* otherwise) {
  wchar_t buffer[MAX_PATH];
  const UINT n = call(buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? utf8(std::wstring_view(buffer, n)) : std::string(otherwise);
}

}  // namespace

std::string windowsFolder() {
  return folderFrom(GetWindowsDirectoryW, "C:\\Windows");
}

std::string systemFolder() {
  return folderFrom(GetSystemDirectoryW, "C:\\Windows\\System32");
}

Result<std::string> knownFolder(const GUID& id) {
  PWSTR path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
  std::string folder = SUCCEEDED(result) && path ? utf8(path) : std::string();
  CoTaskMemFree(path);
  if (folder.empty()) return {{}, Error(strf("the system has no such folder (0x%08lx)", result))};
  return {std::move(folder), {}};
}

}  // namespace base
