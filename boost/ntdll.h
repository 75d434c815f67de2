// The ntdll functions the program calls, looked up at run time so that a missing export is a
// normal answer (kNotFound) rather than a failure to start.
#pragma once

#include <cstdint>
#include <optional>

namespace boost::ntdll {

// STATUS_PROCEDURE_NOT_FOUND: what every call answers when ntdll lacks the export.
inline constexpr int32_t kNotFound = static_cast<int32_t>(0xC000007A);

int32_t querySystemInformation(uint32_t infoClass, void* buffer, uint32_t size);
int32_t setSystemInformation(uint32_t infoClass, void* buffer, uint32_t size);

struct osVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
};
// RtlGetVersion's answer; nothing when the call is missing or fails.
std::optional<osVersion> rtlGetVersion();

}  // namespace boost::ntdll
