// Move-only owners of Win32 handles: each handle is closed exactly once, on every path.
#pragma once

#include <windows.h>
#include <winsvc.h>

#include <utility>

namespace base {

template <class T, auto Close>
class Unique {
 public:
  Unique() = default;
  explicit Unique(T value) : value_(value) {}
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  Unique(Unique&& other) noexcept : value_(std::exchange(other.value_, T{})) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) reset(std::exchange(other.value_, T{}));
    return *this;
  }
  ~Unique() { reset(); }

  T get() const { return value_; }
  T* put() {
    reset();
    return &value_;
  }
  T release() { return std::exchange(value_, T{}); }
  void reset(T value = T{}) {
    if (valid()) Close(value_);
    value_ = value;
  }
  // Windows marks a missing handle with null or with INVALID_HANDLE_VALUE, depending on the call.
  bool valid() const {
    return value_ != T{} && reinterpret_cast<void*>(value_) != INVALID_HANDLE_VALUE;
  }
  explicit operator bool() const { return valid(); }

 private:
  T value_{};
};

inline void closeKey(HKEY key) {
  RegCloseKey(key);
}
inline void closeService(SC_HANDLE h) {
  CloseServiceHandle(h);
}
inline void closeFind(HANDLE h) {
  FindClose(h);
}
inline void closeHandle(HANDLE h) {
  CloseHandle(h);
}
inline void freeLibrary(HMODULE m) {
  FreeLibrary(m);
}

using UniqueHandle = Unique<HANDLE, closeHandle>;
using UniqueKey = Unique<HKEY, closeKey>;
using UniqueScHandle = Unique<SC_HANDLE, closeService>;
using UniqueFind = Unique<HANDLE, closeFind>;
using UniqueLibrary = Unique<HMODULE, freeLibrary>;

}  // namespace base
