// Fortnite's potato textures against the driver stand-in's "Fortnite" profile: the levels
// written and read back, the backup taken once before the first change and restored exactly,
// and the answers when the driver has no such profile.
#include "games/nvtexture.h"

#include <gtest/gtest.h>

#include "core/activity.h"
#include "games/nvsettings.h"
#include "tests/games/nv_driver.h"
#include "system/backups.h"

namespace games {
namespace {

using nvtest::Driver;
using nvtest::settingKey;

constexpr uint32_t kAuto = 0x00638E8F;
constexpr uint32_t kBias = 0x00738E8F;

class NvTexture : public testing::Test {
 protected:
  void SetUp() override { nvtest::freshStart(); }
  void TearDown() override { nvtest::freshStart(); }
  // Fortnite's profile holds the automatic LOD bias on, and no LOD bias of its own.
  Driver driver{base::Json::object(), {{settingKey(kAuto), 1}}};
};

TEST_F(NvTexture, FlatAfterBlurryKeepsTheFirstBackupAndRestoreBringsBackTheOriginal) {
  EXPECT_EQ(base::encode(base::Json(fnTexState())),
            "{\"available\":true,\"level\":\"\",\"changed\":false}");
  base::Result<fnTexStatus> blurry = fnTexApply("blurry");
  ASSERT_TRUE(blurry.ok()) << blurry.error.message();
  EXPECT_EQ(blurry.value.Level, "blurry");
  EXPECT_TRUE(blurry.value.Changed);
  EXPECT_EQ(driver.held("Fortnite"), (base::Json{{settingKey(kAuto), 0}, {settingKey(kBias), 24}}));
  EXPECT_EQ(core::readActivity().at(0).detail, "Fortnite potato textures (blurry)");

  base::Result<fnTexStatus> flat = fnTexApply("flat");
  ASSERT_TRUE(flat.ok());
  EXPECT_EQ(flat.value.Level, "flat");
  EXPECT_EQ(driver.held("Fortnite")[settingKey(kBias)], 120u);
  const sys::TweakBackup backup = *sys::findBackup(kTextureBackup);
  ASSERT_EQ(backup.Values.size(), 2u);
  EXPECT_EQ(backup.Values[0],
            (sys::SavedValue{"NVDRS-Fortnite", "", "6524559", true, 0, 1, "", {}}));
  EXPECT_EQ(backup.Values[1],
            (sys::SavedValue{"NVDRS-Fortnite", "", "7573135", false, 0, 0, "", {}}));

  base::Result<fnTexStatus> restored = fnTexRestore();
  ASSERT_TRUE(restored.ok()) << restored.error.message();
  // The LOD bias the profile did not hold is no longer held at all.
  EXPECT_EQ(driver.held("Fortnite"), (base::Json{{settingKey(kAuto), 1}}));
  EXPECT_EQ(restored.value.Level, "");
  EXPECT_FALSE(restored.value.Changed || sys::hasBackup(kTextureBackup));
  EXPECT_EQ(core::readActivity().at(0).detail, "Restored Fortnite's normal textures");
  EXPECT_EQ(driver.saves(), 3);
  EXPECT_EQ(nvtest::openSessions(), 0);
}

TEST_F(NvTexture, LevelsReadBackAsTheyAre) {
  struct {
    base::Json held;
    std::string level;
  } cases[] = {
      {{{settingKey(kBias), 24}}, "blurry"},
      {{{settingKey(kBias), 120}}, "flat"},
      {{{settingKey(kBias), 5}}, "custom"},
      {{{settingKey(kBias), 0}}, ""},
      {base::Json::object(), ""},
  };
  for (const auto& c : cases) {
    base::Json state = driver.read();
    state["profiles"]["Fortnite"]["settings"] = c.held;
    driver.write(state);
    EXPECT_EQ(fnTexState().Level, c.level) << c.held.dump();
  }
  EXPECT_EQ(fnTexApply("potato").error.message(), "unknown level");
}

TEST_F(NvTexture, ADriverWithoutAFortniteProfileSaysSo) {
  base::Json state = driver.read();
  state["profiles"].erase("Fortnite");
  driver.write(state);
  const std::string message =
      "the NVIDIA driver has no Fortnite profile. Update your driver from www.nvidia.com";
  EXPECT_EQ(base::encode(base::Json(fnTexState())),
            "{\"available\":false,\"error\":\"" + message + "\",\"level\":\"\",\"changed\":false}");
  base::Result<fnTexStatus> applied = fnTexApply("flat");
  EXPECT_EQ(applied.error.message(), message);
  EXPECT_FALSE(applied.value.Available);
  EXPECT_FALSE(sys::hasBackup(kTextureBackup));
  EXPECT_EQ(nvtest::openSessions(), 0);
}

TEST_F(NvTexture, AValueTheProfileOnlyInheritsIsResetNotPinned) {
  driver.hold(kBias, 16);  // the user's global choice, which Fortnite's profile inherits
  ASSERT_TRUE(fnTexApply("flat").ok());
  EXPECT_EQ(driver.held("Fortnite")[settingKey(kBias)], 120u);
  ASSERT_TRUE(fnTexRestore().ok());
  EXPECT_FALSE(driver.held("Fortnite").contains(settingKey(kBias)));
  // The profile follows the global choice again when it changes.
  driver.hold(kBias, 8);
  EXPECT_EQ(fnTexState().Level, "custom");
  driver.hold(kBias, 24);
  EXPECT_EQ(fnTexState().Level, "blurry");
}

TEST_F(NvTexture, WithoutTheFortniteProfileTheOtherNvidiaSettingsAreStillRestored) {
  ASSERT_TRUE(fnTexApply("blurry").ok());
  ASSERT_TRUE(nvApply({{"power", true}}, 0).ok());
  base::Json state = driver.read();
  state["profiles"].erase("Fortnite");
  driver.write(state);
  base::Result<nvStatus> all = nvRestoreAll();
  EXPECT_EQ(all.error.message(),
            "the NVIDIA driver has no Fortnite profile. Update your driver from www.nvidia.com");
  EXPECT_FALSE(sys::hasBackup("nv:power"));
  EXPECT_FALSE(driver.held().contains(settingKey(0x1057EB71)));
  EXPECT_TRUE(sys::hasBackup(kTextureBackup));
  EXPECT_FALSE(all.value.Changed);
}

TEST_F(NvTexture, RestoreWithoutABackupNeedsNoDriverAndAFailureKeepsTheBackup) {
  driver.fail({"createSession"});
  EXPECT_TRUE(fnTexRestore().ok());

  driver.fail(base::Json::array());
  ASSERT_TRUE(fnTexApply("blurry").ok());
  driver.fail({"save"});
  EXPECT_EQ(fnTexRestore().error.message(), "the NVIDIA driver didn't save the settings (-1)");
  EXPECT_TRUE(sys::hasBackup(kTextureBackup));
  // The NVIDIA restore puts the textures back first; when they cannot be, it goes on with the
  // rest (whose save the driver refuses here too).
  EXPECT_FALSE(nvApply({{"power", true}}, 0).ok());  // backed up, but the save is refused
  base::Result<nvStatus> all = nvRestoreAll();
  EXPECT_EQ(all.error.message(), "the NVIDIA driver didn't save the settings (-1)");
  EXPECT_TRUE(sys::hasBackup("nv:power"));

  driver.fail(base::Json::array());
  ASSERT_TRUE(nvRestoreAll().ok());
  EXPECT_FALSE(sys::hasBackup(kTextureBackup) || sys::hasBackup("nv:power"));
  EXPECT_EQ(driver.held("Fortnite"), (base::Json{{settingKey(kAuto), 1}}));
}

}  // namespace
}  // namespace games
