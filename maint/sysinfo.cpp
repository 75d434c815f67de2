#include "maint/sysinfo.h"

#include <windows.h>

#include "base/files.h"
#include "base/folders.h"
#include "base/text.h"
#include "base/utf.h"
#include "boost/ntdll.h"
#include "boost/procs.h"
#include "maint/sysinfo_rules.h"
#include "tweaks/registry.h"
#include "tweaks/tools.h"

namespace maint {

namespace {

uint64_t ticks(const FILETIME& t) {
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

cpuSampler& sampler() {
  static cpuSampler instance;
  return instance;
}

std::string processorName() {
  const tweaks::SavedValue v = tweaks::readValue(
      "HKLM", "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "ProcessorNameString");
  return base::collapseSpaces(v.SZ);
}

}  // namespace

std::string windowsName() {
  return windowsNameFor(boost::ntdll::rtlGetVersion());
}

sysInfo getSysInfo() {
  sysInfo info;
  info.windows = windowsName();
  info.cpu = processorName();
  if (const auto mem = boost::memoryStatus()) {
    info.ramTotal = mem->TotalPhys;
    info.ramUsed = mem->TotalPhys - mem->AvailPhys;
  }
  // The system's own drive, from the system rather than SystemDrive, which a user may set.
  const std::string windows = base::windowsFolder();
  info.drive = windows.size() >= 2 && windows[1] == ':' ? windows.substr(0, 2) : "C:";
  ULARGE_INTEGER freeToCaller{}, total{};
  if (GetDiskFreeSpaceExW(base::utf16(info.drive + "\\").c_str(), &freeToCaller, &total, nullptr)) {
    info.diskFree = freeToCaller.QuadPart;
    info.diskTotal = total.QuadPart;
  }
  const auto scheme = tweaks::runTool("powercfg", {"/getactivescheme"}, tweaks::Output::stdoutOnly);
  if (scheme.ok()) info.power = powerPlanName(scheme.value);
  return info;
}

usage getUsage() {
  usage u;
  FILETIME idle{}, kernel{}, user{};
  if (GetSystemTimes(&idle, &kernel, &user))
    u.cpu = sampler().sample(ticks(idle), ticks(kernel) + ticks(user));
  if (const auto mem = boost::memoryStatus()) u.ram = static_cast<int>(mem->MemoryLoad);
  u.procs = boost::processCount();
  return u;
}

}  // namespace maint
