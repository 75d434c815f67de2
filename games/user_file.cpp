#include "games/user_file.h"

#include <windows.h>

#include "base/files.h"
#include "base/utf.h"
#include "base/winerror.h"

namespace games {

base::Error copyFile(const std::string& from, const std::string& to) {
  auto data = base::readFileItself(from);
  if (!data.ok()) return data.error;
  if (data.value.missing) return base::winError(ERROR_FILE_NOT_FOUND);
  base::makeDirs(base::dirOf(to));
  return base::writeFileAtomic(to, data.value.data, kUserFile);
}

bool isReadOnly(const std::string& path) {
  const DWORD a = GetFileAttributesW(base::utf16(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

base::Error setReadOnly(const std::string& path, bool on) {
  const std::wstring wpath = base::utf16(path);
  const DWORD a = GetFileAttributesW(wpath.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return base::lastError();
  DWORD wanted = on ? (a | FILE_ATTRIBUTE_READONLY) : (a & ~FILE_ATTRIBUTE_READONLY);
  wanted &= ~FILE_ATTRIBUTE_NORMAL;
  if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
  if (wanted == a) return {};
  return SetFileAttributesW(wpath.c_str(), wanted) ? base::Error{} : base::lastError();
}

}  // namespace games
