#include "standins/webview2/control.h"

#include <cstdio>
#include <map>
#include <memory>

namespace standin {

namespace {

Control current;

std::wstring readString(HKEY key, const wchar_t* name) {
  wchar_t buffer[4096] = {};
  DWORD size = sizeof buffer - sizeof(wchar_t), type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  return buffer;
}

std::vector<std::string> readLines(HKEY key, const wchar_t* name) {
  DWORD size = 0, type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_MULTI_SZ)
    return {};
  std::wstring data(size / sizeof(wchar_t) + 2, L'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
      ERROR_SUCCESS)
    return {};
  std::vector<std::string> lines;
  for (const wchar_t* at = data.c_str(); *at; at += wcslen(at) + 1) lines.push_back(narrow(at));
  return lines;
}

constexpr UINT kRunTask = WM_APP + 7;
std::map<UINT_PTR, std::function<void()>> delayed;
UINT_PTR nextTimer = 1;
int posted = 0;

LRESULT CALLBACK taskWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunTask) {
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
    --posted;
    (*task)();
    return 0;
  }
  if (message == WM_TIMER) {
    KillTimer(window, wparam);
    auto found = delayed.find(wparam);
    if (found == delayed.end()) return 0;
    std::function<void()> task = std::move(found->second);
    delayed.erase(found);
    task();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// A message-only window of the calling thread, made at the first task.
HWND taskWindow() {
  static HWND window = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = taskWindowProc;
    HMODULE self = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&taskWindowProc), &self);
    wc.hInstance = self;
    wc.lpszClassName = L"TessaruneWebView2StandinTasks";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, self,
                           nullptr);
  }();
  return window;
}

}  // namespace

const Control& control() {
  return current;
}

void readControl() {
  Control read;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kControlKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    read.journal = readString(key, L"Journal");
    if (auto mode = readString(key, L"Environment"); !mode.empty())
      read.environment = narrow(mode.c_str());
    if (auto mode = readString(key, L"Controller"); !mode.empty())
      read.controller = narrow(mode.c_str());
    DWORD delay = 0, size = sizeof delay, type = 0;
    if (RegQueryValueExW(key, L"DelayMs", nullptr, &type, reinterpret_cast<BYTE*>(&delay), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD)
      read.delayMs = delay;
    read.page = readLines(key, L"Page");
    RegCloseKey(key);
  }
  current = std::move(read);
}

std::string narrow(const wchar_t* text) {
  if (!text || !*text) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string oneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

std::string hex(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", value);
  return text;
}

static void append(const std::wstring& path, const std::string& text, DWORD disposition) {
  if (path.empty()) return;
  HANDLE file =
      CreateFileW(path.c_str(), disposition == OPEN_ALWAYS ? FILE_APPEND_DATA : GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

void note(const std::string& line) {
  append(current.journal, line + "\n", OPEN_ALWAYS);
}

void noteFile(const std::string& suffix, const std::string& text) {
  if (!current.journal.empty()) append(current.journal + wide(suffix), text, CREATE_ALWAYS);
}

void later(std::function<void()> fn, unsigned delayMs) {
  HWND window = taskWindow();
  if (delayMs == 0) {
    auto* task = new std::function<void()>(std::move(fn));
    ++posted;
    if (!PostMessageW(window, kRunTask, 0, reinterpret_cast<LPARAM>(task))) {
      --posted;
      delete task;
    }
    return;
  }
  const UINT_PTR id = nextTimer++;
  delayed[id] = std::move(fn);
  SetTimer(window, id, delayMs, nullptr);
}

int pendingTasks() {
  return posted + static_cast<int>(delayed.size());
}

void usedAfterRelease(const std::string& what) {
  note("use-after-release " + what);
  std::fflush(nullptr);
  __builtin_trap();
}

}  // namespace standin
