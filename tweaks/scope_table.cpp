// Where each tweak's values are documented to act, and the Microsoft documentation that says
// so. Tweaks missing here act on every edition and build, and have no source named: a name
// is only given where Microsoft's documentation was found to describe the values written.
#include <algorithm>
#include <cctype>
#include <map>

#include "tweaks/scope.h"

namespace tweaks {

namespace {

const std::string kLearn = "https://learn.microsoft.com/windows/";
const std::string kCsp = kLearn + "client-management/mdm/policy-csp-";

tweakScope documented(std::string source, std::string url) {
  tweakScope s;
  s.source = std::move(source);
  s.sourceUrl = std::move(url);
  return s;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A Policy CSP entry "Area/Name", documented on the area's page under the name's anchor.
tweakScope cspPolicy(const std::string& policy) {
  const size_t slash = policy.find('/');
  std::string area = lower(policy.substr(0, slash));
  std::replace(area.begin(), area.end(), '_', '-');
  return documented("Policy CSP " + policy, kCsp + area + "#" + lower(policy.substr(slash + 1)));
}

const std::map<std::string, tweakScope>& scopeTable() {
  static const std::map<std::string, tweakScope> table = [] {
    std::map<std::string, tweakScope> t;
    const std::pair<const char*, const char*> policies[] = {
        {"consumer", "Experience/AllowWindowsConsumerFeatures"},
        {"telemetry", "System/AllowTelemetry"},
        {"widgets", "NewsAndInterests/AllowNewsAndInterests"},
        {"recall", "WindowsAI/AllowRecallEnablement"},
        {"copilot", "WindowsAI/TurnOffWindowsCopilot"},
        {"feedback", "Experience/DoNotShowFeedbackNotifications"},
        {"cortana", "Experience/AllowCortana"},
        {"activity", "Privacy/EnableActivityFeed"},
        {"cloudclip", "Privacy/AllowCrossDeviceClipboard"},
        {"nodriverupd", "Update/ExcludeWUDriversInQualityUpdate"},
        {"dvrpolicy", "ApplicationManagement/AllowGameDVR"},
        {"llmnr", "ADMX_DnsClient/Turn_Off_Multicast"},
        {"bing", "ADMX_WindowsExplorer/DisableSearchBoxSuggestions"},
    };
    for (const auto& [id, policy] : policies) t[id] = cspPolicy(policy);
    t["appcompat"] = documented("Policy CSP ADMX_AppCompat", kCsp + "admx-appcompat");
    t["norestart"] = documented(
        "No auto-restart with logged on users for scheduled automatic updates installations",
        kLearn + "deployment/update/waas-restart");
    t["deferupdates"] = documented("Windows Update for Business",
                                   kLearn + "deployment/update/waas-manage-updates-wufb");
    // The user settings behind these values, as the function that sets them names them.
    const std::pair<const char*, const char*> userSettings[] = {
        {"pointerspeed", "SPI_SETMOUSESPEED"},
        {"mouseaccel", "SPI_SETMOUSE"},
        {"foreground", "SPI_SETFOREGROUNDLOCKTIMEOUT"},
        {"menudelay", "SPI_SETMENUSHOWDELAY"},
        {"keyrepeat", "SPI_SETKEYBOARDDELAY and SPI_SETKEYBOARDSPEED"},
    };
    for (const auto& [id, action] : userSettings)
      t[id] = documented(std::string("SystemParametersInfo ") + action,
                         kLearn + "win32/api/winuser/nf-winuser-systemparametersinfow");
    t["mmcss"] = documented("Multimedia Class Scheduler Service",
                            kLearn + "win32/procthread/multimedia-class-scheduler-service");

    // Value 0 acts only on Enterprise and Education; elsewhere Windows reads it as 1.
    t["consumer"].editions = {edition::enterprise, edition::education};
    t["telemetry"].editions = {edition::enterprise, edition::education};
    t["telemetry"].partOutside =
        "Windows treats the lowest level as Required: only the DiagTrack service is turned off";
    t["widgets"].minBuild = kWindows11;
    t["recall"].minBuild = kWindows11_24H2;
    t["copilot"].limits = "Doesn't cover the newer Copilot app";
    t["norestart"].limits = "Only acts when automatic updates install on a schedule";
    // Windows Update for Business, which holds feature updates back, has no Home edition.
    t["deferupdates"].editions = {edition::pro, edition::enterprise, edition::education};
    for (const char* id : {"prioritysep", "gamemode", "pointerspeed"}) t[id].defaults = true;
    return t;
  }();
  return table;
}

}  // namespace

const tweakScope* scopeOf(const std::string& id) {
  auto it = scopeTable().find(id);
  return it == scopeTable().end() ? nullptr : &it->second;
}

}  // namespace tweaks
