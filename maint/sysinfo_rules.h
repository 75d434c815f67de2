// The rules behind the system facts and the live monitor, free of Windows calls.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "system/ntdll.h"

namespace maint {

// "Windows 11, build 22631": Windows 11 is major version 10 from build 22000 on. Empty when
// the version could not be read.
std::string windowsNameFor(const std::optional<sys::ntdll::osVersion>& version);

// The active plan's name from "powercfg /getactivescheme": the text between the first "("
// and the last ")", or "" when there is no "(" before the last ")".
std::string powerPlanName(std::string_view output);

// Processor load between two samples of the system times, guarded by the usage lock: each
// call answers the load since the call before it, whoever made that call, and stores its own
// sample.
class cpuSampler {
 public:
  // idle and total (kernel plus user) in 100-nanosecond units; 0 to 100 percent, 0 on the
  // first call and whenever the total has not grown.
  int sample(uint64_t idle, uint64_t total);

 private:
  std::mutex usageLock_;
  uint64_t idle_ = 0;
  uint64_t total_ = 0;
};

}  // namespace maint
