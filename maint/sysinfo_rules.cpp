#include "maint/sysinfo_rules.h"

#include <algorithm>

#include "base/text.h"

namespace maint {

std::string windowsNameFor(const std::optional<sys::ntdll::osVersion>& version) {
  if (!version) return {};
  const auto [major, minor, build] = *version;
  std::string name;
  if (major == 10) {
    name = build > 21999 ? "Windows 11" : "Windows 10";
  } else {
    name = base::strf("Windows %u.%u", major, minor);
  }
  return base::strf("%s, build %u", name.c_str(), build);
}

std::string powerPlanName(std::string_view output) {
  const size_t close = output.rfind(')');
  const size_t open = output.find('(');
  if (close == std::string_view::npos || open == std::string_view::npos || open > close) return "";
  return std::string(output.substr(open + 1, close - open - 1));
}

int cpuSampler::sample(uint64_t idle, uint64_t total) {
  std::lock_guard guard(usageLock_);
  int percent = 0;
  if (total_ != 0 && total_ < total) {
    const double load =
        1.0 - static_cast<double>(idle - idle_) / static_cast<double>(total - total_);
    percent = static_cast<int>(0.5 + 100.0 * std::max(load, 0.0));
  }
  idle_ = idle;
  total_ = total;
  return percent;
}

}  // namespace maint
