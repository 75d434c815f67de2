// Local time in the RFC 3339 form of the activity log: 2025-03-01T14:05:09+01:00.
#pragma once

#include <string>

namespace base {

struct CivilTime {
  int year, month, day, hour, minute, second;
};

// offsetMinutes is local time minus UTC; 0 prints as "Z".
std::string rfc3339(const CivilTime& local, int offsetMinutes);

std::string nowRfc3339();

}  // namespace base
