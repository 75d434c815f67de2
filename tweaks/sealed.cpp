#include "tweaks/sealed.h"

#include <map>

namespace tweaks {

namespace {

constexpr const char* HKCU = "HKCU";
constexpr const char* HKLM = "HKLM";

// Plain data, read-only after its first use: well-known Windows settings behind each title.
const std::map<std::string, std::vector<RegChange>>& sealedTable() {
  static const std::map<std::string, std::vector<RegChange>> table = {
      {"powerthrottle",
       {dw(HKLM, "SYSTEM\\CurrentControlSet\\Control\\Power\\PowerThrottling", "PowerThrottlingOff",
           1)}},
      {"bgapps",
       {dw(HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\BackgroundAccessApplications",
           "GlobalUserDisabled", 1),
        dw(HKLM, "SOFTWARE\\Policies\\Microsoft\\Windows\\AppPrivacy", "LetAppsRunInBackground",
           2)}},
      {"hags", {dw(HKLM, "SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers", "HwSchMode", 2)}},
      {"gamebar",
       {dw(HKCU, "Software\\Microsoft\\GameBar", "UseNexusForGameBarEnabled", 0),
        dw(HKCU, "Software\\Microsoft\\GameBar", "ShowStartupPanel", 0),
        // Explorer ignores Win+<letter> shortcuts whose letters are listed here.
        sz(HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced",
           "DisabledHotkeys", "G")}},
      {"timerres",
       {dw(HKLM, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\kernel",
           "GlobalTimerResolutionRequests", 1)}},
      {"pagingexec",
       {dw(HKLM, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management",
           "DisablePagingExecutive", 1)}},
      {"fastboot",
       {dw(HKLM, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Power", "HiberbootEnabled",
           0)}},
      {"fastshutdown",
       {sz(HKLM, "SYSTEM\\CurrentControlSet\\Control", "WaitToKillServiceTimeout", "2000"),
        sz(HKCU, "Control Panel\\Desktop", "AutoEndTasks", "1")}},
      {"maintenance",
       {dw(HKLM, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Schedule\\Maintenance",
           "MaintenanceDisabled", 1)}},
      {"fnpriority",
       {dw(HKLM,
           "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution "
           "Options\\FortniteClient-Win64-Shipping.exe\\PerfOptions",
           "CpuPriorityClass", 3)}},
      {"mousequeue",
       {dw(HKLM, "SYSTEM\\CurrentControlSet\\Services\\mouclass\\Parameters", "MouseDataQueueSize",
           20)}},
      {"speech",
       {dw(HKCU, "Software\\Microsoft\\Speech_OneCore\\Settings\\OnlineSpeechPrivacy",
           "HasAccepted", 0),
        dw(HKLM, "SOFTWARE\\Policies\\Microsoft\\InputPersonalization", "AllowInputPersonalization",
           0)}},
      {"location",
       {sz(HKLM,
           "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\lo"
           "cation",
           "Value", "Deny")}},
      {"kbdqueue",
       {dw(HKLM, "SYSTEM\\CurrentControlSet\\Services\\kbdclass\\Parameters",
           "KeyboardDataQueueSize", 20)}},
      {"mpo", {dw(HKLM, "SOFTWARE\\Microsoft\\Windows\\Dwm", "OverlayTestMode", 5)}},
      {"deferupdates",
       {dw(HKLM, "SOFTWARE\\Policies\\Microsoft\\Windows\\WindowsUpdate", "DeferFeatureUpdates", 1),
        dw(HKLM, "SOFTWARE\\Policies\\Microsoft\\Windows\\WindowsUpdate",
           "DeferFeatureUpdatesPeriodInDays", 365)}},
      {"hvci",
       {dw(HKLM,
           "SYSTEM\\CurrentControlSet\\Control\\DeviceGuard\\Scenarios\\HypervisorEnforcedCodeInteg"
           "rity",
           "Enabled", 0)}},
  };
  return table;
}

}  // namespace

std::vector<RegChange> sealedChanges(const std::string& id) {
  auto it = sealedTable().find(id);
  return it == sealedTable().end() ? std::vector<RegChange>{} : it->second;
}

}  // namespace tweaks
