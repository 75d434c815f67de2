#include "app/winhelpers.h"

#include <windows.h>
#include <shellapi.h>

#include <future>
#include <mutex>
#include <thread>

#include "app/fullscreen.h"
#include "app/shell.h"
#include "base/handle.h"
#include "base/task.h"
#include "base/text.h"
#include "base/utf.h"
#include "base/winerror.h"

namespace app {

namespace {

std::mutex overrideLock;
std::string pathOverride;

base::Result<std::string> modulePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {std::string(), base::lastError()};
    if (n < buffer.size()) return {base::utf8(std::wstring_view(buffer.data(), n)), {}};
    buffer.resize(buffer.size() * 2);
  }
}

// The path with links resolved, or nothing when the file cannot be opened or named.
std::string finalPath(const std::string& path) {
  base::UniqueHandle file(CreateFileW(base::utf16(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return {};
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD n =
      GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), 0);
  if (n >= buffer.size()) {
    buffer.resize(n + 1);
    n = GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), 0);
  }
  if (n == 0 || n >= buffer.size()) return {};
  std::string resolved = base::utf8(std::wstring_view(buffer.data(), n));
  if (resolved.starts_with("\\\\?\\UNC\\")) return "\\\\" + resolved.substr(8);
  if (resolved.starts_with("\\\\?\\")) return resolved.substr(4);
  return resolved;
}

void shellOpen(const std::string& address) {
  ShellExecuteW(nullptr, L"open", base::utf16(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

base::Result<std::string> exePath() {
  {
    std::lock_guard<std::mutex> guard(overrideLock);
    if (!pathOverride.empty()) return {pathOverride, {}};
  }
  auto path = modulePath();
  if (!path.ok()) return path;
  if (std::string resolved = finalPath(path.value); !resolved.empty()) path.value = resolved;
  return path;
}

void setExePathOverride(const std::string& path) {
  std::lock_guard<std::mutex> guard(overrideLock);
  pathOverride = path;
}

int messageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return MessageBoxW(nullptr, base::utf16(text).c_str(), base::utf16(caption).c_str(), flags);
}

void openURL(const std::string& address) {
  if (!address.starts_with("https://")) return;
  shellOpen(address);
}

base::Error relaunchAsAdmin() {
  auto path = exePath();
  if (!path.ok()) return path.error;
  const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
      nullptr, L"runas", base::utf16(path.value).c_str(), L"--updated", nullptr, SW_SHOWNORMAL));
  if (result <= 32) return base::Error("Windows didn't start it as administrator");
  postToWindow([](WindowShell& host) { host.terminate(); });
  return {};
}

void closeSoon() {
  const bool started = !base::startTask([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    postToWindow([](WindowShell& host) { host.terminate(); });
  });
  if (!started) postToWindow([](WindowShell& host) { host.terminate(); });
}

bool setFullscreen(bool on) {
  // A one-slot channel: the window thread hands back the flag after the switch.
  auto slot = std::make_shared<std::promise<bool>>();
  auto answer = slot->get_future();
  const bool queued = postToWindow([on, slot](WindowShell& host) {
    bool flag = false;
    try {
      if (HWND__* window = host.window()) flag = switchFullscreen(window, on);
    } catch (...) {
    }
    slot->set_value(flag);
  });
  if (!queued) return false;
  try {
    return answer.get();
  } catch (const std::future_error&) {
    // The message loop ended before the switch ran; the switch is dropped with the slot.
    return false;
  }
}

}  // namespace app
