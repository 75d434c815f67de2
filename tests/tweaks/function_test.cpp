// The function-backed tweaks against the stand-in tools of the test prefix: every one switches
// on, reads as on, switches off and leaves the PC as it found it.
#include <windows.h>

#include <functional>
#include <map>

#include "tests/tweaks/function_fixture.h"
#include "system/backups.h"
#include "system/registry.h"
#include "system/tools.h"

namespace tweaktest {

namespace {

using base::Json;
using sys::findBackup;

const char* const kBalanced = "381b4222-f694-41f0-9685-ff5bb260df2e";
const char* const kHigh = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
const char* const kUltimate = "e9a42b02-d5df-448d-aa00-03f14749eb61";
const char* const kAspm = "ee12f906-d277-404b-b6da-e5fa1a576df5";
const char* const kCoreParking = "0cc5b647-c1df-4637-891a-dec35c318583";
const char* const kDiskIdle = "6738e2c4-e8a5-4a42-b16a-e040e769756e";
// The classic menu is observed through this subkey rather than the class key above it, which may
// exist without the tweak.
const std::string kMenuServer = std::string(kMenuClass) + "\\InprocServer32";

// The scheme the stand-in powercfg has active, with its values for one setting.
Json schemeValue(const Json& powercfg, const std::string& setting) {
  // Finds the active scheme by its GUID and returns its [AC, DC] pair for the setting, or null
  // when the active GUID is not in the list.
  for (const auto& s : powercfg["schemes"])
    if (s["guid"] == powercfg["active"]) return s["values"][setting];
  return nullptr;
}

// Adds a second view of each tweak's effect, taken from the tools' state and the registry, so the
// tests need not rely on the tweak's own IsOn.
class FunctionTweaks : public FunctionTest {
 protected:
  // What a tweak changes on the PC, as the stand-ins and the registry hold it.
  std::string observe(const std::string& id) {
    if (id == "powerplan") return state("powercfg")["active"];
    if (id == "hibernate") {
      auto v =
          sys::readValue("HKLM", "SYSTEM\\CurrentControlSet\\Control\\Power", "HibernateEnabled");
      // A missing value counts as on; only a value that exists and is 0 means off. The test prefix
      // starts without the value, so reading absence as off would hide the change.
      return v.Existed && v.DW == 0 ? "off" : "on";
    }
    if (id == "classicmenu") return sys::keyExists("HKCU", kMenuServer) ? "menu" : "none";
    if (id == "dyntick") return state("bcdedit").dump();
    if (id == "telemtasks") return state("schtasks").dump();
    if (id == "memcompress") return state("powershell").dump();
    if (id == "reservedstorage") return state("dism").dump();
    Json powercfg = state("powercfg");
    // Names are dropped so that the comparison rests on the active scheme, the values and the rest
    // of the state.
    for (auto& s : powercfg["schemes"]) s.erase("name");
    return powercfg.dump();  // the power settings: every value of every scheme
  }
};

TEST_F(FunctionTweaks, EachSwitchesOnReadsOnAndSwitchesBackToWhatItFound) {
  // telemtasks has tests of its own (function_edge_test.cpp): its eighteen tasks make it slow.
  const char* ids[] = {"powerplan", "hibernate", "classicmenu", "coreparking",
                       "minproc",   "boostmode", "usbsuspend",  "pcieaspm",
                       "diskidle",  "dyntick",   "memcompress", "reservedstorage"};
  // All ids run in one test against the same tools, so each tweak has to clean up fully before the
  // next one starts. The trace names the id that failed.
  for (const char* id : ids) {
    SCOPED_TRACE(id);
    const tweaks::Tweak& t = tweak(id);
    // Taken before the first switch, this is what the state after Undo must equal.
    const std::string before = observe(id);
    EXPECT_FALSE(t.IsOn());
    const base::Error applied = t.Apply();
    ASSERT_FALSE(applied) << applied.message();
    EXPECT_TRUE(t.IsOn());
    EXPECT_TRUE(findBackup(id));
    // IsOn alone could be satisfied by a tweak that only remembers being switched on, so the PC's
    // own state must differ as well.
    EXPECT_NE(observe(id), before);
    const base::Error undone = t.Undo();
    ASSERT_FALSE(undone) << undone.message();
    EXPECT_FALSE(t.IsOn());
    // A successful Undo removes its entry. One left behind would be taken for the earlier state at
    // the next switch-on.
    EXPECT_FALSE(findBackup(id));
    EXPECT_EQ(observe(id), before);
  }
}

TEST_F(FunctionTweaks, EachRecordsItsEarlierStateInTheBackup) {
  // Each row lists the complete record. The maps are compared whole, so an additional key fails
  // just as a wrong value does; dyntick, for one, must write an empty "old" when there was no
  // element.
  struct Case {
    const char* id;
    std::map<std::string, std::string> extra;
  } cases[] = {
      {"coreparking", {{"scheme", kBalanced}, {"ac", "10"}, {"dc", "10"}}},
      {"pcieaspm", {{"scheme", kBalanced}, {"ac", "1"}, {"dc", "2"}}},
      {"dyntick", {{"had", "false"}, {"old", ""}}},
      {"hibernate", {{"was", "on"}}},
      {"classicmenu", {{"parentExisted", "no"}}},
      {"memcompress", {{"was", "true"}}},
      {"reservedstorage", {{"was", "true"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The tweaks stay on as the rows go by. That works because each touches a setting of its own:
    // core parking and ASPM share the Balanced scheme but not a value.
    ASSERT_FALSE(tweak(c.id).Apply());
    EXPECT_EQ(findBackup(c.id)->Extra, c.extra);
  }
}

TEST_F(FunctionTweaks, PowerPlanTwiceKeepsTheFirstPreviousAndRemakesADeletedScheme) {
  const tweaks::Tweak& plan = tweak("powerplan");
  ASSERT_FALSE(plan.Apply());
  const auto first = findBackup("powerplan")->Extra;
  EXPECT_EQ(first.at("previous"), kBalanced);
  EXPECT_EQ(state("powercfg")["active"], first.at("created"));
  // The active scheme must be a copy with its own GUID, not the Ultimate template itself.
  EXPECT_NE(first.at("created"), kUltimate);

  // By now the active scheme is the tweak's own. Recording it as the previous one would make Undo
  // return to the tweak's scheme instead of Balanced.
  ASSERT_FALSE(plan.Apply());
  EXPECT_EQ(findBackup("powerplan")->Extra, first);  // the scheme still exists: reused

  // The user switches away and deletes the copy; the next switch-on makes a new one.
  ASSERT_FALSE(sys::runTool("powercfg", {"/setactive", kHigh}).error);
  ASSERT_FALSE(sys::runTool("powercfg", {"/delete", first.at("created")}).error);
  ASSERT_FALSE(plan.Apply());
  const auto second = findBackup("powerplan")->Extra;
  // High performance was active just before this switch-on, yet the first record wins: "previous"
  // stays Balanced and only "created" is renewed.
  EXPECT_EQ(second.at("previous"), kBalanced);
  EXPECT_NE(second.at("created"), first.at("created"));
  EXPECT_EQ(state("powercfg")["active"], second.at("created"));

  ASSERT_FALSE(plan.Undo());
  EXPECT_EQ(state("powercfg")["active"], kBalanced);
}

TEST_F(FunctionTweaks, PowerPlanFallsBackToHighPerformanceWhereUltimateCannotBeCopied) {
  Json powercfg = state("powercfg");
  powercfg["ultimateTemplate"] = false;
  setState("powercfg", powercfg);
  ASSERT_FALSE(tweak("powerplan").Apply());
  // High performance already exists here, so it is activated under its own GUID and no copy is
  // made.
  EXPECT_EQ(findBackup("powerplan")->Extra.at("created"), kHigh);
  EXPECT_EQ(state("powercfg")["active"], kHigh);
  EXPECT_TRUE(tweak("powerplan").IsOn());
}

TEST_F(FunctionTweaks, PowerPlanCopiesHighPerformanceWhenThePcHasNone) {
  Json powercfg = state("powercfg");
  powercfg["ultimateTemplate"] = false;
  // With this scheme gone as well there is nothing to activate directly, so a copy with a new GUID
  // is expected.
  powercfg["schemes"].erase(1);  // High performance
  setState("powercfg", powercfg);
  ASSERT_FALSE(tweak("powerplan").Apply());
  const std::string created = findBackup("powerplan")->Extra.at("created");
  EXPECT_NE(created, kHigh);
  EXPECT_EQ(state("powercfg")["active"], created);
  EXPECT_TRUE(tweak("powerplan").IsOn());
}

TEST_F(FunctionTweaks, PowerPlanUndoFallsBackToBalancedWhenThePreviousSchemeIsGone) {
  // Making High performance active first puts it in the record as the previous scheme. It is then
  // deleted, so Undo cannot go back to it and must choose Balanced.
  ASSERT_FALSE(sys::runTool("powercfg", {"/setactive", kHigh}).error);
  ASSERT_FALSE(tweak("powerplan").Apply());
  ASSERT_FALSE(sys::runTool("powercfg", {"/delete", kHigh}).error);
  ASSERT_FALSE(tweak("powerplan").Undo());
  EXPECT_EQ(state("powercfg")["active"], kBalanced);
}

TEST_F(FunctionTweaks, AHiddenPowerSettingFailsAndLeavesNoEntry) {
  Json powercfg = state("powercfg");
  // The setting is hidden before Apply, so its earlier value cannot be read. Apply must fail with
  // its own message, record nothing and still read as off.
  powercfg["hidden"] = {kCoreParking};
  setState("powercfg", powercfg);
  EXPECT_EQ(tweak("coreparking").Apply().message(),
            "this power setting isn't available on this PC");
  EXPECT_FALSE(findBackup("coreparking"));
  EXPECT_FALSE(tweak("coreparking").IsOn());
}

TEST_F(FunctionTweaks, PowerSettingsWithNothingRecordedFallBackToWindowsDefaults) {
  // The ac and dc columns are the values Undo must choose by itself, for example 1200 and 600 for
  // the disk setting.
  struct Case {
    const char* id;
    const char* setting;
    int ac, dc;
  } cases[] = {{"pcieaspm", kAspm, 1, 2}, {"diskidle", kDiskIdle, 1200, 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_FALSE(tweak(c.id).Apply());
    // Removes the entry behind the tweak's back, so that it is on with no record of the earlier
    // values.
    sys::changeBackups([&](sys::BackupMap& store) { store.erase(c.id); });
    // The zeros written by Apply are still in force, which shows that the values checked after
    // Undo were really put there by Undo.
    EXPECT_EQ(schemeValue(state("powercfg"), c.setting), Json({0, 0}));
    ASSERT_FALSE(tweak(c.id).Undo());
    EXPECT_EQ(schemeValue(state("powercfg"), c.setting), Json({c.ac, c.dc}));
  }
}

}  // namespace

}  // namespace tweaktest
