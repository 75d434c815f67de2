// The ntdll functions the program calls, looked up at run time so that a missing export is a
// normal answer (kNotFound) rather than a failure to start.
#pragma once

#include <cstdint>
#include <optional>

namespace sys::ntdll {

// STATUS_PROCEDURE_NOT_FOUND: what every call answers when ntdll lacks the export.
inline constexpr int32_t kNotFound = static_cast<int32_t>(0xC000007A);

int32_t querySystemInformation(uint32_t infoClass, void* buffer, uint32_t size);
int32_t setSystemInformation(uint32_t infoClass, void* buffer, uint32_t size);

// NtQueryTimerResolution: the coarsest, finest and current timer resolutions in 100 ns units.
struct timerResolutions {
  uint32_t coarsest = 0;
  uint32_t finest = 0;
  uint32_t current = 0;
};
int32_t queryTimerResolution(timerResolutions& out);
// NtSetTimerResolution: asks for (set) or gives up (not set) a resolution; current receives
// the resolution in force afterwards.
int32_t setTimerResolution(uint32_t desired, bool set, uint32_t& current);

// NtSuspendProcess and NtResumeProcess on a handle opened with PROCESS_SUSPEND_RESUME; 0 is
// success.
int32_t suspendProcess(void* process);
int32_t resumeProcess(void* process);

struct osVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
};
// RtlGetVersion's answer; nothing when the call is missing or fails.
std::optional<osVersion> rtlGetVersion();

}  // namespace sys::ntdll
