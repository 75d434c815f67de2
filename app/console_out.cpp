#include "app/console_out.h"

#include <windows.h>

#include "base/utf.h"

namespace app {

namespace {

HANDLE output() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  return out == INVALID_HANDLE_VALUE ? nullptr : out;
}

}  // namespace

void attachOutput() {
  if (output()) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console != INVALID_HANDLE_VALUE) SetStdHandle(STD_OUTPUT_HANDLE, console);
}

void printText(const std::string& text) {
  HANDLE out = output();
  if (!out || text.empty()) return;
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) {
    const std::wstring wide = base::utf16(text);
    DWORD written = 0;
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  const char* at = text.data();
  size_t left = text.size();
  while (left > 0) {
    DWORD written = 0;
    if (!WriteFile(out, at, static_cast<DWORD>(left), &written, nullptr) || written == 0) return;
    at += written;
    left -= written;
  }
}

void printLine(const std::string& line) {
  printText(line + "\r\n");
}

}  // namespace app
