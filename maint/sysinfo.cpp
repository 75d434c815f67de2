#include "maint/sysinfo.h"

#include <windows.h>

#include "base/files.h"
#include "base/folders.h"
#include "base/text.h"
#include "base/utf.h"
#include "system/ntdll.h"
#include "system/procs.h"
#include "maint/sysinfo_rules.h"
#include "system/registry.h"
#include "system/tools.h"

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
  const sys::SavedValue v = sys::readValue(
      "HKLM", "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "ProcessorNameString");
  return base::collapseSpaces(v.SZ);
}

}  // namespace

std::string windowsName() {
  return windowsNameFor(sys::ntdll::rtlGetVersion());
}

sysInfo getSysInfo() {
  sysInfo info;
  info.windows = windowsName();
  info.cpu = processorName();
  if (const auto mem = sys::memoryStatus()) {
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
  const auto scheme = sys::runTool("powercfg", {"/getactivescheme"}, sys::Output::stdoutOnly);
  if (scheme.ok()) info.power = powerPlanName(scheme.value);
  return info;
}

usage getUsage() {
  usage u;
  FILETIME idle{}, kernel{}, user{};
  if (GetSystemTimes(&idle, &kernel, &user))
    u.cpu = sampler().sample(ticks(idle), ticks(kernel) + ticks(user));
  if (const auto mem = sys::memoryStatus()) u.ram = static_cast<int>(mem->MemoryLoad);
  u.procs = sys::processCount();
  return u;
}

}  // namespace maint
