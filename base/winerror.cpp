#include "base/winerror.h"

#include <windows.h>

#include "base/text.h"
#include "base/utf.h"

namespace base {

std::string winErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (n && buffer) text = utf8(std::wstring_view(buffer, n));
  if (buffer) LocalFree(buffer);
  std::string_view t = trim(text);
  if (!t.empty() && t.back() == '.') t.remove_suffix(1);
  if (t.empty()) return strf("Windows error %lu", code);
  return std::string(t);
}

Error winError(unsigned long code) {
  return Error(winErrorText(code));
}

Error lastError() {
  return winError(GetLastError());
}

}  // namespace base
