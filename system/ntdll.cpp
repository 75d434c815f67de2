/*
 * Wraps a handful of ntdll exports in plain functions. Each wrapper looks its export up on its
 * first call and keeps the pointer, found or not, in a local static for the life of the process.
 * The status that ntdll returns goes back to the caller unchanged, except in rtlGetVersion, which
 * turns a missing export and a failed call alike into an empty optional.
 */
#include "system/ntdll.h"

#include <windows.h>

namespace sys::ntdll {

namespace {

// ntdll is mapped into every process, so it is looked up, never loaded.
template <class Fn>
Fn lookup(const char* name) {
  HMODULE module = GetModuleHandleW(L"ntdll.dll");
  if (module == nullptr) return nullptr;
  // A missing export gives null here, which the callers turn into their not-found answer.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

using QueryFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
using SetFn = LONG(WINAPI*)(ULONG, PVOID, ULONG);
using VersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
using QueryTimerFn = LONG(WINAPI*)(PULONG, PULONG, PULONG);
using SetTimerFn = LONG(WINAPI*)(ULONG, BOOLEAN, PULONG);
using ProcessFn = LONG(WINAPI*)(HANDLE);

}  // namespace

int32_t querySystemInformation(uint32_t infoClass, void* buffer, uint32_t size) {
  static const QueryFn fn = lookup<QueryFn>("NtQuerySystemInformation");
  if (fn == nullptr) return kNotFound;
  // The returned length is dropped, so a caller learns that its buffer was too small from the
  // status alone.
  ULONG returned = 0;
  return fn(infoClass, buffer, size, &returned);
}

int32_t setSystemInformation(uint32_t infoClass, void* buffer, uint32_t size) {
  static const SetFn fn = lookup<SetFn>("NtSetSystemInformation");
  if (fn == nullptr) return kNotFound;
  return fn(infoClass, buffer, size);
}

int32_t queryTimerResolution(timerResolutions& out) {
  static const QueryTimerFn fn = lookup<QueryTimerFn>("NtQueryTimerResolution");
  if (fn == nullptr) return kNotFound;
  ULONG coarsest = 0, finest = 0, current = 0;
  const LONG status = fn(&coarsest, &finest, &current);
  // On failure out keeps what the caller had in it.
  if (status == 0) out = {coarsest, finest, current};
  return status;
}

int32_t setTimerResolution(uint32_t desired, bool set, uint32_t& current) {
  static const SetTimerFn fn = lookup<SetTimerFn>("NtSetTimerResolution");
  if (fn == nullptr) return kNotFound;
  ULONG now = 0;
  const LONG status = fn(desired, set ? TRUE : FALSE, &now);
  // Written whatever the status is: a call that fails without filling it in leaves the caller with
  // 0.
  current = now;
  return status;
}

int32_t suspendProcess(void* process) {
  // Suspensions are counted per thread, so each successful suspend needs its own resumeProcess
  // before the process runs again.
  static const ProcessFn fn = lookup<ProcessFn>("NtSuspendProcess");
  if (fn == nullptr) return kNotFound;
  return fn(process);
}

int32_t resumeProcess(void* process) {
  static const ProcessFn fn = lookup<ProcessFn>("NtResumeProcess");
  if (fn == nullptr) return kNotFound;
  return fn(process);
}

std::optional<osVersion> rtlGetVersion() {
  static const VersionFn fn = lookup<VersionFn>("RtlGetVersion");
  if (fn == nullptr) return std::nullopt;
  OSVERSIONINFOEXW info{};
  // Has to be set before the call, which reads it to tell which form of the structure it may fill.
  info.dwOSVersionInfoSize = sizeof(info);  // 284: the extended form
  if (fn(&info) != 0) return std::nullopt;
  return osVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
}

}  // namespace sys::ntdll
