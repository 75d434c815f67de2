#include "base/clock.h"

#include <windows.h>

#include <cstdlib>

#include "base/text.h"

namespace base {

std::string rfc3339(const CivilTime& t, int offsetMinutes) {
  std::string out =
      strf("%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  if (offsetMinutes == 0) return out + "Z";
  const int a = std::abs(offsetMinutes);
  return out + strf("%c%02d:%02d", offsetMinutes < 0 ? '-' : '+', a / 60, a % 60);
}

namespace {

long long minutesOf(const SYSTEMTIME& s) {
  FILETIME f;
  SystemTimeToFileTime(&s, &f);
  ULARGE_INTEGER u;
  u.LowPart = f.dwLowDateTime;
  u.HighPart = f.dwHighDateTime;
  return static_cast<long long>(u.QuadPart / 600000000ULL);
}

}  // namespace

std::string nowRfc3339() {
  SYSTEMTIME utc, local;
  GetSystemTime(&utc);
  utc.wMilliseconds = 0;
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
  const int offset = static_cast<int>(minutesOf(local) - minutesOf(utc));
  return rfc3339({local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond},
                 offset);
}

}  // namespace base
