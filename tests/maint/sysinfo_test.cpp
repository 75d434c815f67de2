// System facts and the live monitor: the naming and parsing rules on sample answers, and the
// real facts of this system.
#include "maint/sysinfo.h"

#include <gtest/gtest.h>

#include "system/procs.h"
#include "maint/actions.h"
#include "maint/sysinfo_rules.h"
#include "tests/support/fixtures.h"
#include "system/registry.h"
#include "system/tools.h"

namespace maint {
namespace {

TEST(SysInfo, WindowsNames) {
  struct Case {
    uint32_t major, minor, build;
    const char* name;
  } cases[] = {
      {10, 0, 22000, "Windows 11, build 22000"}, {10, 0, 22631, "Windows 11, build 22631"},
      {10, 0, 21999, "Windows 10, build 21999"}, {10, 0, 19045, "Windows 10, build 19045"},
      {6, 3, 9600, "Windows 6.3, build 9600"},   {11, 0, 30000, "Windows 11.0, build 30000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(windowsNameFor(sys::ntdll::osVersion{c.major, c.minor, c.build}), c.name) << c.build;
  // A version that could not be read names nothing, rather than "Windows 0.0, build 0".
  EXPECT_EQ(windowsNameFor(std::nullopt), "");
}

TEST(SysInfo, PowerPlanNameFromPowercfgOutput) {
  struct Case {
    const char* output;
    const char* plan;
  } cases[] = {
      {"Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)\r\n", "Balanced"},
      {"Power Scheme GUID: 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c  (High performance) \r\n",
       "High performance"},
      {"Power Scheme GUID: e9a42b02-d5df-448d-aa00-03f14749eb61  (Ultimate (copy))\r\n",
       "Ultimate (copy)"},
      {"Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e\r\n", ""},
      {"closing ) before (opening", ""},
      {"", ""},
      {"()", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(powerPlanName(c.output), c.plan) << c.output;
}

TEST(SysInfo, CpuLoadIsMeasuredSinceThePreviousSample) {
  cpuSampler s;
  EXPECT_EQ(s.sample(100, 1000), 0);  // nothing to compare with yet
  EXPECT_EQ(s.sample(150, 1100), 50);
  EXPECT_EQ(s.sample(151, 1200), 99);
  // Equal totals answer 0 but still replace the sample: the next load is measured from idle
  // 200, not 151.
  EXPECT_EQ(s.sample(200, 1200), 0);
  EXPECT_EQ(s.sample(210, 1300), 90);
  EXPECT_EQ(s.sample(215, 1301), 0);  // more idle than time: never below 0
}

// The processor's name is read from the registry with its blanks tidied; the key is put back
// as it was.
TEST(SysInfo, RealFactsOfThisSystem) {
  const std::string cpuKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
  const sys::SavedValue before = sys::readValue("HKLM", cpuKey, "ProcessorNameString");
  ASSERT_FALSE(
      sys::writeChange(sys::sz("HKLM", cpuKey, "ProcessorNameString", "  Test  CPU\t 9000  X ")));
  testsupport::EnvOverride drive("SystemDrive", "");
  // The plan powercfg (its stand-in here) reports active, switched to a known one and back.
  const auto active = sys::runTool("powercfg", {"/getactivescheme"});
  ASSERT_FALSE(active.error);
  const std::string previous = active.value.substr(active.value.find(':') + 2, 36);
  ASSERT_FALSE(
      sys::runTool("powercfg", {"/setactive", "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c"}).error);
  const sysInfo info = getSysInfo();
  sys::runTool("powercfg", {"/setactive", previous});
  sys::restoreValue(before);

  EXPECT_EQ(info.cpu, "Test CPU 9000 X");
  EXPECT_EQ(info.windows, windowsName());
  EXPECT_EQ(info.drive, "C:");
  EXPECT_GT(info.diskTotal, 0u);
  EXPECT_LE(info.diskFree, info.diskTotal);
  EXPECT_EQ(info.ramTotal, sys::memNumbers().first);
  EXPECT_GT(info.ramUsed, 0u);
  EXPECT_LT(info.ramUsed, info.ramTotal);
  EXPECT_EQ(info.power, "High performance");
}

TEST(SysInfo, TheTestPrefixIsWindows11) {
  EXPECT_EQ(windowsName(), "Windows 11, build 22631");
}

TEST(SysInfo, UsageAnswersInPercentAndCountsProcesses) {
  const base::Reply first = actionUsage({});
  const base::Reply second = actionUsage({});
  ASSERT_FALSE(second.error);
  const base::Json& u = second.result;
  std::vector<std::string> keys;
  for (auto it = u.begin(); it != u.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"cpu", "ram", "procs"}));
  for (const base::Json* r : {&first.result, &second.result}) {
    EXPECT_GE((*r)["cpu"].get<int>(), 0);
    EXPECT_LE((*r)["cpu"].get<int>(), 100);
    EXPECT_GT((*r)["ram"].get<int>(), 0);
    EXPECT_LE((*r)["ram"].get<int>(), 100);
    EXPECT_GT((*r)["procs"].get<int>(), 1);
  }
}

}  // namespace
}  // namespace maint
