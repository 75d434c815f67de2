// The NVIDIA settings against the driver stand-in (nvapi64.dll in the prefix's system folder,
// its store in a folder of this test), the real backup.json and the display adapter keys of
// the prefix (an NVIDIA card as 0001, an Intel one as 0002): what apply writes to the driver
// and the registry, what it backs up and when, and how unticking and restoring put it back.
#include "games/nvsettings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/utf.h"
#include "core/activity.h"
#include "games/nvapi.h"
#include "games/nvclocks.h"
#include "tests/games/nv_driver.h"
#include "system/backups.h"
#include "system/registry.h"

namespace games {
namespace {

using nvtest::Driver;
using nvtest::settingKey;

constexpr uint32_t kPower = 0x1057EB71;
constexpr uint32_t kVsync = 0x00A879CF;
constexpr uint32_t kTexq = 0x00CE2691;
constexpr uint32_t kCap = 0x10835002;
const std::string kNvidiaKey = std::string(kDisplayClass) + "\\0001";
const std::string kIntelKey = std::string(kDisplayClass) + "\\0002";
const std::string kSecondNvidia = std::string(kDisplayClass) + "\\0007";
const std::string kFiveLetters = std::string(kDisplayClass) + "\\00070";

std::map<std::string, bool> allTicked(bool withCap, bool pstate) {
  std::map<std::string, bool> ticks;
  for (const nvSetting& row : nvSettings()) ticks[row.Key] = row.Key != kFpsCapKey || withCap;
  ticks["pstate"] = pstate;
  return ticks;
}

const nvSetting& row(const nvStatus& status, const std::string& key) {
  for (const nvSetting& r : status.Settings)
    if (r.Key == key) return r;
  throw std::runtime_error("no row " + key);
}

sys::SavedValue pstateValue(const std::string& key) {
  return sys::readValue("HKLM", key, "DisableDynamicPstate");
}

class NvSettings : public testing::Test {
 protected:
  void SetUp() override {
    nvtest::freshStart();
    clean();
    nvtest::addAdapters();
  }
  void TearDown() override {
    clean();
    nvtest::removeAdapters();
    nvtest::freshStart();
  }
  static void clean() {
    for (const std::string& key : {kNvidiaKey, kIntelKey})
      sys::restoreValue({"HKLM", key, "DisableDynamicPstate", false, 0, 0, "", {}});
    for (const std::string& key : {kSecondNvidia, kFiveLetters})
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, base::utf16(key).c_str());
  }
  // The power mode held as "adaptive" (0) and V-Sync as the application's choice; nothing
  // else of the table in the base profile.
  Driver driver{{{settingKey(kPower), 0}, {settingKey(kVsync), 0x60925292}}};
};

TEST_F(NvSettings, StatusReadsEveryRowTheCapAndTheCard) {
  driver.hold(kTexq, 20);
  driver.hold(kCap, 141);
  const nvStatus status = nvStatusNow();
  ASSERT_TRUE(status.Found) << status.Error;
  EXPECT_EQ(status.GPU, "NVIDIA GeForce RTX 3060 Laptop GPU");
  EXPECT_FALSE(status.Pstate);
  EXPECT_FALSE(status.Changed);
  EXPECT_EQ(status.FPSCap, 141);
  for (const nvSetting& r : status.Settings)
    EXPECT_EQ(r.On, r.Key == "texq" || r.Key == kFpsCapKey) << r.Key;
  EXPECT_EQ(base::encode(base::Json(row(status, "vsync"))),
            "{\"key\":\"vsync\",\"name\":\"Vertical sync\",\"desc\":\"Stops the driver waiting "
            "for your monitor before showing a frame. Lower input delay; you may see some "
            "tearing.\",\"set\":\"Off\",\"on\":false,\"changed\":false}");
  const std::string json = base::encode(base::Json(status));
  EXPECT_NE(
      json.find(
          "],\"pstate\":false,\"changed\":false,\"fpsCap\":141,\"drifted\":[],\"appliedCap\":0}"),
      std::string::npos)
      << json;
  EXPECT_EQ(nvtest::openSessions(), 0);
}

TEST_F(NvSettings, ApplyWritesTheTicksAndCapSavesOnceAndBacksUpOnlyTheFirstTime) {
  base::Result<nvStatus> applied = nvApply(allTicked(true, true), 141);
  ASSERT_TRUE(applied.ok()) << applied.error.message();
  EXPECT_EQ(driver.saves(), 1);
  const base::Json held = driver.held();
  for (const nvSetting& r : nvSettings()) {
    const uint32_t want = r.Key == kFpsCapKey ? 141 : r.Value;
    EXPECT_EQ(held[settingKey(r.ID)], want) << r.Key;
    EXPECT_TRUE(row(applied.value, r.Key).On) << r.Key;
    EXPECT_TRUE(sys::hasBackup("nv:" + r.Key)) << r.Key;
  }
  EXPECT_TRUE(applied.value.Changed && applied.value.Pstate);
  EXPECT_EQ(applied.value.FPSCap, 141);
  const sys::SavedValue power = sys::findBackup("nv:power").value().Values.at(0);
  EXPECT_EQ(power, (sys::SavedValue{"NVDRS", "274197361", "power", true, 0, 0, "", {}}));
  const sys::SavedValue texq = sys::findBackup("nv:texq").value().Values.at(0);
  EXPECT_FALSE(texq.Existed);
  EXPECT_EQ(texq.Path, "13510289");

  // The clock switch, on the NVIDIA card only, with the value from before kept.
  EXPECT_EQ(pstateValue(kNvidiaKey).DW, 1u);
  EXPECT_FALSE(pstateValue(kIntelKey).Existed);
  const std::optional<sys::TweakBackup> clocks = sys::findBackup(kPstateBackup);
  ASSERT_TRUE(clocks && clocks->Values.size() == 1u);
  EXPECT_EQ(clocks->Values[0].Path, kNvidiaKey);
  EXPECT_FALSE(clocks->Values[0].Existed);

  // What is on disk is what is in memory; the activity is logged.
  const std::optional<sys::TweakBackup> inMemory = sys::findBackup("nv:power");
  sys::loadBackups();
  EXPECT_EQ(sys::findBackup("nv:power"), inMemory);
  ASSERT_FALSE(core::readActivity().empty());
  EXPECT_EQ(core::readActivity()[0].action, "NVIDIA");
  EXPECT_EQ(core::readActivity()[0].detail, "Updated graphics settings");

  // Applying again over a value changed meanwhile keeps the backup from before the first apply.
  driver.hold(kPower, 5);
  ASSERT_TRUE(nvApply(allTicked(true, true), 117).ok());
  EXPECT_EQ(driver.saves(), 2);
  EXPECT_EQ(driver.held()[settingKey(kPower)], 1u);
  EXPECT_EQ(driver.held()[settingKey(kCap)], 117u);
  EXPECT_EQ(sys::findBackup("nv:power").value().Values.at(0).DW, 0u);
  EXPECT_EQ(nvtest::openSessions(), 0);
}

TEST_F(NvSettings, UntickingPutsBackTheValueOrTheDriverDefaultAndRestoreClearsEverything) {
  ASSERT_TRUE(nvApply(allTicked(true, true), 141).ok());
  std::map<std::string, bool> ticks = allTicked(true, true);
  ticks["power"] = false;  // held 0 before
  ticks["texq"] = false;   // not held before
  base::Result<nvStatus> after = nvApply(ticks, 141);
  ASSERT_TRUE(after.ok()) << after.error.message();
  EXPECT_EQ(driver.held()[settingKey(kPower)], 0u);
  EXPECT_FALSE(driver.held().contains(settingKey(kTexq)));
  EXPECT_FALSE(sys::hasBackup("nv:power") || sys::hasBackup("nv:texq"));
  EXPECT_FALSE(row(after.value, "power").Changed);
  EXPECT_TRUE(row(after.value, "vsync").Changed);

  base::Result<nvStatus> restored = nvRestoreAll();
  ASSERT_TRUE(restored.ok()) << restored.error.message();
  EXPECT_EQ(driver.held(), (base::Json{{settingKey(kVsync), 0x60925292}, {settingKey(kPower), 0}}));
  for (const auto& [key, backup] : sys::backupsSnapshot()) EXPECT_NE(key.rfind("nv", 0), 0u) << key;
  EXPECT_FALSE(pstateValue(kNvidiaKey).Existed);
  EXPECT_FALSE(restored.value.Changed || restored.value.Pstate);

  // Nothing left to restore: it succeeds and the driver keeps what it holds.
  const base::Json before = driver.held();
  EXPECT_TRUE(nvRestoreAll().ok());
  EXPECT_EQ(driver.held(), before);
}

// The driver answers a setting the profile never held with its own default; restoring such a
// row resets it, so that the profile follows the driver's default again instead of keeping a
// copy of it.
TEST_F(NvSettings, ARowAtTheDriversDefaultIsResetNotPinnedToThatDefault) {
  base::Json state = driver.read();
  state["profiles"]["Base Profile"]["predefined"][settingKey(kTexq)] = 0;
  driver.write(state);
  ASSERT_TRUE(nvApply(allTicked(false, false), 0).ok());
  ASSERT_TRUE(driver.held().contains(settingKey(kTexq)));
  base::Result<nvStatus> restored = nvRestoreAll();
  ASSERT_TRUE(restored.ok()) << restored.error.message();
  EXPECT_EQ(driver.held(), (base::Json{{settingKey(kVsync), 0x60925292}, {settingKey(kPower), 0}}));
}

TEST_F(NvSettings, ACapOutsideTheRangeWritesNothingAndIsNoError) {
  for (int fps : {19, 1001}) {
    std::map<std::string, bool> ticks = {{kFpsCapKey, true}};
    base::Result<nvStatus> applied = nvApply(ticks, fps);
    EXPECT_TRUE(applied.ok()) << fps;
    EXPECT_FALSE(driver.held().contains(settingKey(kCap))) << fps;
    EXPECT_EQ(applied.value.FPSCap, 0);
  }
  EXPECT_TRUE(sys::hasBackup("nv:fpscap"));
}

TEST_F(NvSettings, AFailingRowStillLetsTheOthersBeWrittenSavedAndLogged) {
  // V-Sync (third row) is refused; the preferred refresh rate (sixth) cannot be read, so it is
  // skipped without a backup and its error, the later one, is the one reported.
  driver.fail({"set:0x00A879CF", "get:0x0064B541"});
  base::Result<nvStatus> applied = nvApply(allTicked(false, false), 0);
  EXPECT_EQ(applied.error.message(), "couldn't read an NVIDIA setting (-1)");
  EXPECT_FALSE(sys::hasBackup("nv:refresh"));
  EXPECT_TRUE(sys::hasBackup("nv:vsync"));
  EXPECT_EQ(driver.saves(), 1);
  EXPECT_EQ(driver.held()[settingKey(kVsync)], 0x60925292u);
  EXPECT_EQ(driver.held()[settingKey(kTexq)], 20u);
  EXPECT_FALSE(row(applied.value, "vsync").On);
  EXPECT_TRUE(row(applied.value, "texq").On);
  EXPECT_EQ(core::readActivity().at(0).detail, "Updated graphics settings");

  driver.fail({"set:0x00A879CF"});
  applied = nvApply(allTicked(false, false), 0);
  EXPECT_EQ(applied.error.message(), "the NVIDIA driver didn't accept the change (-1)");
  EXPECT_TRUE(row(applied.value, "refresh").On);
  EXPECT_EQ(nvtest::openSessions(), 0);
}

TEST_F(NvSettings, ARestoreThatFailsKeepsTheBackupToTryAgain) {
  ASSERT_TRUE(nvApply(allTicked(false, false), 0).ok());
  // The reset of texq (not held before) fails; power and the others are restored.
  driver.fail({"reset:0x00CE2691"});
  base::Result<nvStatus> restored = nvRestoreAll();
  EXPECT_EQ(restored.error.message(), "couldn't reset an NVIDIA setting (-1)");
  EXPECT_TRUE(sys::hasBackup("nv:texq"));
  EXPECT_FALSE(sys::hasBackup("nv:power"));
  EXPECT_EQ(driver.held()[settingKey(kPower)], 0u);

  // The driver refuses to save the restored values: it still holds the program's, so every
  // backup stays.
  ASSERT_TRUE(nvApply(allTicked(false, false), 0).ok());
  driver.fail({"save"});
  restored = nvRestoreAll();
  EXPECT_EQ(restored.error.message(), "the NVIDIA driver didn't save the settings (-1)");
  EXPECT_EQ(driver.held()[settingKey(kPower)], 1u);
  EXPECT_TRUE(sys::hasBackup("nv:power") && sys::hasBackup("nv:texq"));
  sys::loadBackups();
  EXPECT_TRUE(sys::hasBackup("nv:power"));
}

TEST_F(NvSettings, ABackupThatCannotBeSavedChangesNothing) {
  base::makeDirs(sys::backupFile());  // a folder where backup.json goes
  base::Result<nvStatus> applied = nvApply(allTicked(false, true), 0);
  EXPECT_EQ(applied.error.message().rfind("couldn't save a backup, nothing changed: ", 0), 0u)
      << applied.error.message();
  EXPECT_EQ(driver.saves(), 0);
  EXPECT_EQ(driver.held()[settingKey(kPower)], 0u);
  EXPECT_FALSE(pstateValue(kNvidiaKey).Existed);
  EXPECT_EQ(nvtest::openSessions(), 0);
  // Nor does anything show a backup of the change never made.
  EXPECT_FALSE(applied.value.Changed || row(applied.value, "power").Changed);
  EXPECT_FALSE(sys::hasBackup("nv:power"));
  EXPECT_TRUE(nvSetPstate(true));
  EXPECT_FALSE(sys::hasBackup(kPstateBackup));
  EXPECT_FALSE(pstateValue(kNvidiaKey).Existed);
}

TEST_F(NvSettings, TheClockSwitchWithoutAnNvidiaAdapterKeyIsAnError) {
  nvtest::removeAdapters();
  base::Result<nvStatus> applied = nvApply({{"pstate", true}}, 0);
  EXPECT_EQ(applied.error.message(), kNoAdapterKey);
  EXPECT_FALSE(sys::hasBackup(kPstateBackup));
  EXPECT_FALSE(applied.value.Pstate);
}

TEST_F(NvSettings, ARowChangedOutsideTheProgramIsNotedWithTheValueApplied) {
  ASSERT_TRUE(nvApply(allTicked(true, false), 100).ok());
  nvStatus now = nvStatusNow();
  EXPECT_EQ(now.Drifted, std::vector<std::string>{});
  EXPECT_EQ(now.AppliedCap, 100);
  // In the driver's own panel: power back to adaptive, the cap down to 60.
  driver.hold(kPower, 0);
  driver.hold(kCap, 60);
  now = nvStatusNow();
  EXPECT_EQ(now.Drifted, (std::vector<std::string>{"power", "fpscap"}));
  EXPECT_TRUE(row(now, "fpscap").On);
  EXPECT_EQ(now.FPSCap, 60);
  EXPECT_EQ(now.AppliedCap, 100);
  const std::string json = base::encode(base::Json(now));
  EXPECT_NE(json.find(R"("drifted":["power","fpscap"],"appliedCap":100)"), std::string::npos)
      << json;
}

TEST_F(NvSettings, TheClockSwitchCoversEveryNvidiaAdapterAndPutsEachValueBack) {
  sys::writeChange(sys::sz("HKLM", kSecondNvidia, "DriverDesc", "NVIDIA RTX A2000"));
  sys::writeChange(sys::dw("HKLM", kSecondNvidia, "DisableDynamicPstate", 0));
  sys::writeChange(sys::sz("HKLM", kFiveLetters, "ProviderName", "NVIDIA"));
  EXPECT_EQ(nvDisplayKeys(), (std::vector<std::string>{kNvidiaKey, kSecondNvidia}));

  ASSERT_TRUE(nvApply({{"pstate", true}}, 0).ok());
  EXPECT_EQ(pstateValue(kNvidiaKey).DW, 1u);
  EXPECT_EQ(pstateValue(kSecondNvidia).DW, 1u);
  EXPECT_FALSE(pstateValue(kIntelKey).Existed || pstateValue(kFiveLetters).Existed);
  EXPECT_TRUE(nvPstateOn());
  sys::writeChange(sys::dw("HKLM", kSecondNvidia, "DisableDynamicPstate", 0));
  EXPECT_FALSE(nvPstateOn());
  sys::writeChange(sys::dw("HKLM", kSecondNvidia, "DisableDynamicPstate", 1));

  ASSERT_TRUE(nvApply({}, 0).ok());
  EXPECT_FALSE(pstateValue(kNvidiaKey).Existed);
  EXPECT_EQ(pstateValue(kSecondNvidia).DW, 0u);
  EXPECT_FALSE(sys::hasBackup(kPstateBackup));
}

TEST_F(NvSettings, ADriverUpdateThatResetsAChangedSettingIsReportedAndApplyPutsItBack) {
  ASSERT_TRUE(nvApply(allTicked(false, false), 0).ok());
  EXPECT_EQ(nvStatusNow().Drifted, std::vector<std::string>{});
  // Behind the program's back, as a driver update does: power reset, texq dropped.
  base::Json state = driver.read();
  state["profiles"]["Base Profile"]["settings"][settingKey(kPower)] = 0;
  state["profiles"]["Base Profile"]["settings"].erase(settingKey(kTexq));
  driver.write(state);
  const nvStatus drifted = nvStatusNow();
  EXPECT_EQ(drifted.Drifted, (std::vector<std::string>{"power", "texq"}));
  EXPECT_TRUE(row(drifted, "power").Changed);

  ASSERT_TRUE(nvApply(allTicked(false, false), 0).ok());
  EXPECT_EQ(nvStatusNow().Drifted, std::vector<std::string>{});
  EXPECT_EQ(sys::findBackup("nv:power").value().Values.at(0).DW, 0u);
  ASSERT_TRUE(nvRestoreAll().ok());
  EXPECT_FALSE(driver.held().contains(settingKey(kTexq)));
}

TEST(NvBackupID, TheRowsIdElseTheNumberKeptInTheBackup) {
  nvSetting withId{"k", "", "", "", 0x1057EB71, 1};
  nvSetting without{"k", "", "", "", 0, 1};
  auto kept = [](const std::string& path) {
    sys::TweakBackup b;
    b.Values.push_back({"NVDRS", path, "k", true, 0, 0, "", {}});
    return std::optional<sys::TweakBackup>(b);
  };
  EXPECT_EQ(nvBackupID(kept("5"), withId), 0x1057EB71u);
  EXPECT_EQ(nvBackupID(kept("274197361"), without), 274197361u);
  EXPECT_EQ(nvBackupID(kept("id 42"), without), 42u);
  EXPECT_EQ(nvBackupID(kept("none"), without), 0u);
  EXPECT_EQ(nvBackupID(std::nullopt, without), 0u);
  EXPECT_EQ(nvBackupID(sys::TweakBackup{}, without), 0u);
}

}  // namespace
}  // namespace games
