// Windows' own defaults for a registry location.
#include <gtest/gtest.h>

#include "tests/support/registry.h"
#include "tweaks/defaults.h"

using namespace tweaks;
using namespace tweaktest;

namespace {
// This path and the next are each tried with several value names, since below one adapter or
// interface key the result depends on the name: "*EEE" gives the text 1, while "PnPCapabilities"
// gives a delete.
const std::string kAdapter =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001";
const std::string kInterface =
    "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\{1234}";
// Used bare and with "\\Subscriptions" added: the same root key gives a delete for its own values
// but 1 for a value in a subkey.
const std::string kCdm = "Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager";

// The change passed in carries 99, a number no case below expects, so a default that merely echoed
// the change's own data would fail the comparison.
defVal resolve(const std::string& path, const std::string& name) {
  return windowsDefault(dw("HKLM", path, name, 99));
}
}  // namespace

TEST(WindowsDefault, RulesInOrder) {
  // A defVal is compared whole, so a delete must also come back with its number at 0 and its text
  // empty.
  const defVal del{"delete", 0, ""};
  // Each row gives a path, a value name and the full default wanted. Several rows repeat a
  // location in other letter case, such as "START" under "REMOTEREGISTRY", to hold the lookup to
  // ignoring case. 2147483650 has the u suffix because it is above 2147483647, the largest signed
  // 32-bit number.
  struct Case {
    std::string path, name;
    defVal want;
  } cases[] = {
      // policies, anywhere in the path
      {"SOFTWARE\\Policies\\Microsoft\\Edge", "BackgroundModeEnabled", del},
      {"software\\policies", "x", del},
      {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", "AllowOnlineTips", del},
      {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", "VerboseStatus", del},
      // service start types
      {"SYSTEM\\CurrentControlSet\\Services\\DiagTrack", "Start", {"dword", 2, ""}},
      {"system\\currentcontrolset\\services\\REMOTEREGISTRY", "START", {"dword", 4, ""}},
      {"SYSTEM\\CurrentControlSet\\Services\\W32Time", "Start", {"dword", 3, ""}},
      {"SYSTEM\\CurrentControlSet\\Services\\Fax", "Start", {"dword", 3, ""}},
      {"SYSTEM\\CurrentControlSet\\Services\\Razer Game Manager Service",
       "Start",
       {"dword", 3, ""}},
      {"SYSTEM\\CurrentControlSet\\Services\\DiagTrack", "DelayedAutostart", del},
      {"SYSTEM\\CurrentControlSet\\Services\\mouclass\\Parameters", "MouseDataQueueSize", del},
      // network adapter properties
      {kAdapter, "PnPCapabilities", del},
      {kAdapter, "*EEE", {"sz", 0, "1"}},
      {kAdapter, "WakeOnLink", {"sz", 0, "0"}},
      {kAdapter, "*InterruptModeration", {"sz", 0, "1"}},
      {kAdapter, "*SpeedDuplex", del},
      // content delivery: subkeys only
      {kCdm + "\\Subscriptions", "Anything", {"dword", 1, ""}},
      {kCdm, "SilentInstalledAppsEnabled", del},
      // DNS servers of an interface
      {kInterface, "NameServer", {"sz", 0, ""}},
      {kInterface, "TcpAckFrequency", del},
      // known values
      {"Control Panel\\Mouse", "MouseSpeed", {"sz", 0, "1"}},
      {"CONTROL PANEL\\MOUSE", "mousespeed", {"sz", 0, "1"}},
      {"SYSTEM\\CurrentControlSet\\Control\\FileSystem",
       "NtfsDisableLastAccessUpdate",
       {"dword", 2147483650u, ""}},
      {"Software\\Microsoft\\Windows NT\\CurrentVersion\\Multimedia\\SystemProfile\\Tasks\\Games",
       "Scheduling Category",
       {"sz", 0, "Medium"}},
      {"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\locati"
       "on",
       "Value",
       {"sz", 0, "Allow"}},
      {"Control Panel\\Desktop", "ForegroundLockTimeout", {"dword", 200000, ""}},
      // anything else
      {"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", "LaunchTo", del},
  };
  // The path and name are printed on a mismatch, because every row fails at this same line.
  for (const Case& c : cases) EXPECT_EQ(resolve(c.path, c.name), c.want) << c.path << " " << c.name;
}

TEST(WindowsDefault, RootKindAndValuePlayNoPart) {
  // The two changes differ in root, kind and data and share just the path and name, so equal
  // results show that those two alone decide.
  EXPECT_EQ(windowsDefault(sz("HKCU", "Control Panel\\Mouse", "MouseSpeed", "x")),
            windowsDefault(dw("HKLM", "Control Panel\\Mouse", "MouseSpeed", 0)));
}

TEST(ApplyDefault, WritesTheDefaultOrDeletes) {
  TestKey key("ApplyDefault");
  // The "Policies" part of this path brings the policy rule into play, while "Other" below lies
  // directly in the test key and has no known default. Both routes end in a delete.
  const std::string policies = key.sub("Policies\\X");
  rawWriteDword("HKCU", policies, "V", 5);
  rawWriteDword("HKCU", key.path(), "Other", 5);
  EXPECT_FALSE(applyDefault(dw("HKCU", policies, "V", 0)));
  EXPECT_FALSE(applyDefault(dw("HKCU", key.path(), "Other", 0)));
  // Deleting a value that does not exist must count as success, not as an error.
  EXPECT_FALSE(applyDefault(dw("HKCU", key.path(), "NeverThere", 0)));
  EXPECT_FALSE(rawRead("HKCU", policies, "V").found);
  EXPECT_FALSE(rawRead("HKCU", key.path(), "Other").found);
  // Just the value goes: its key stays, even though the one value written there has been removed.
  EXPECT_TRUE(rawKeyExists("HKCU", policies));
}
