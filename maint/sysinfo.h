// The facts about this PC shown on the home page, and the live monitor's usage numbers.
#pragma once

#include <cstdint>
#include <string>

#include "base/json.h"

namespace maint {

struct sysInfo {
  std::string windows;  // "Windows 11, build 22631"
  std::string cpu;
  uint64_t ramTotal = 0;
  uint64_t ramUsed = 0;
  uint64_t diskFree = 0;  // free on the system drive for this user
  uint64_t diskTotal = 0;
  std::string drive;  // "C:"
  std::string power;  // the active power plan; empty when it cannot be read
};
TESSARUNE_RECORD(sysInfo, windows, cpu, ramTotal, ramUsed, diskFree, diskTotal, drive, power)

struct usage {
  int cpu = 0;  // percent since the previous sample
  int ram = 0;  // memory load in percent
  int procs = 0;
};
TESSARUNE_RECORD(usage, cpu, ram, procs)

std::string windowsName();
// Each fact that cannot be read stays zero or empty; the others are still filled.
sysInfo getSysInfo();
usage getUsage();

}  // namespace maint
