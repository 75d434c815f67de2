#include "base/task.h"

#include <windows.h>

#include <memory>

#include "base/winerror.h"

namespace base {

namespace {

DWORD WINAPI runTask(void* parameter) {
  std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(parameter));
  try {
    (*fn)();
  } catch (...) {
    // A task's fault stays inside it.
  }
  return 0;
}

}  // namespace

Error startTask(std::function<void()> fn) {
  auto owned = std::make_unique<std::function<void()>>(std::move(fn));
  HANDLE thread = CreateThread(nullptr, 0, runTask, owned.get(), 0, nullptr);
  if (!thread) return lastError();
  owned.release();  // the thread owns it now
  CloseHandle(thread);
  return {};
}

}  // namespace base
