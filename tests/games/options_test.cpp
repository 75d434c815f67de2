// Per-game options against the real registry and backup.json: each option on and off, with
// the value read back and the before-state kept exactly, whether or not the value existed.
#include "games/options.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/utf.h"
#include "core/activity.h"
#include "core/datadir.h"
#include "core/settings.h"
#include "games/actions.h"
#include "games/added.h"
#include "tests/support/fixtures.h"
#include "system/backups.h"

namespace games {
namespace {

using sys::SavedValue;

const char* kIfeo = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
const char* kGpu = "Software\\Microsoft\\DirectX\\UserGpuPreferences";
const char* kLayers = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";

std::string exePath() {
  return testsupport::testRoot() + "\\opts\\Game Dir\\TessaruneOptGame.exe";
}

// Where each option keeps its value for the test game, as a value that does not exist.
SavedValue where(const std::string& option) {
  SavedValue at;
  at.Root = option == "priority" ? "HKLM" : "HKCU";
  at.Path = option == "priority" ? std::string(kIfeo) + "\\TessaruneOptGame.exe\\PerfOptions"
            : option == "gpu"    ? kGpu
                                 : kLayers;
  at.Name = option == "priority" ? "CpuPriorityClass" : exePath();
  return at;
}

SavedValue readBack(const std::string& option) {
  const SavedValue at = where(option);
  return sys::readValue(at.Root, at.Path, at.Name);
}

void removeBackupFile() {
  const std::string path = sys::backupFile();
  if (base::isDir(path)) base::removeTree(path);
  DeleteFileW(base::utf16(path).c_str());
}

void cleanRegistry() {
  for (const char* option : {"priority", "gpu", "nofso"}) {
    SavedValue gone = where(option);
    sys::restoreValue(gone);
  }
  RegDeleteTreeW(HKEY_LOCAL_MACHINE,
                 base::utf16(std::string(kIfeo) + "\\TessaruneOptGame.exe").c_str());
}

class Options : public testing::Test {
 protected:
  void SetUp() override {
    testsupport::writeText(exePath(), "MZ");
    sys::clearBackups();
    removeBackupFile();
    cleanRegistry();
    base::removeTree(core::logPath());
    core::updateSettings([](core::appSettings& s) { s = {}; });
  }
  void TearDown() override {
    cleanRegistry();
    sys::clearBackups();
    removeBackupFile();
    base::removeTree(testsupport::testRoot() + "\\opts");
    core::updateSettings([](core::appSettings& s) { s = {}; });
  }
};

bool isOn(const std::string& option) {
  const optionStates s = readOptions(exePath());
  return option == "priority" ? s.priority : option == "gpu" ? s.gpu : s.noFso;
}

base::Json backupJson() {
  auto text = base::readFile(sys::backupFile());
  if (!text.ok()) return nullptr;
  auto parsed = base::decode(text.value);
  return parsed.ok() ? parsed.value : base::Json();
}

TEST_F(Options, EachOptionSwitchesOnAndBackToTheExactValueBefore) {
  const struct {
    const char* option;
    std::optional<sys::RegChange> before;  // none: the value does not exist
    uint32_t type;                         // what switching on writes
    uint32_t dw;
    const char* sz;
  } cases[] = {
      {"priority", std::nullopt, sys::kRegDword, 3, ""},
      {"priority", sys::dw("HKLM", where("priority").Path, "CpuPriorityClass", 2), sys::kRegDword,
       3, ""},
      {"gpu", std::nullopt, sys::kRegSz, 0, "GpuPreference=2;"},
      {"gpu", sys::sz("HKCU", kGpu, exePath(), "SwapEffectUpgradeEnable=1;GpuPreference=1;"),
       sys::kRegSz, 0, "GpuPreference=2;"},
      {"nofso", std::nullopt, sys::kRegSz, 0, "~ DISABLEDXMAXIMIZEDWINDOWEDMODE"},
      {"nofso", sys::sz("HKCU", kLayers, exePath(), "~ HIGHDPIAWARE"), sys::kRegSz, 0,
       "~ HIGHDPIAWARE DISABLEDXMAXIMIZEDWINDOWEDMODE"},
  };
  const std::string lowerExe = base::lower(exePath());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + (c.before ? " over a value" : " over nothing"));
    if (c.before) {
      ASSERT_FALSE(sys::writeChange(*c.before));
    }
    const SavedValue before = readBack(c.option);
    ASSERT_EQ(before.Existed, c.before.has_value());
    // Priority is one value per exe file name, so its record is kept per file name too.
    const std::string key =
        "game:" + std::string(c.option) + ":" +
        (c.option == std::string("priority") ? "tessaruneoptgame.exe" : lowerExe);

    ASSERT_FALSE(setGameOption(exePath(), c.option, true));
    EXPECT_TRUE(isOn(c.option));
    SavedValue now = readBack(c.option);
    EXPECT_EQ(now.Type, c.type);
    EXPECT_EQ(now.DW, c.dw);
    EXPECT_EQ(now.SZ, c.sz);
    // backup.json holds the value as it was, existing or not, under the per-game key.
    const base::Json saved = backupJson();
    ASSERT_TRUE(saved.contains(key)) << saved.dump();
    EXPECT_EQ(saved[key]["values"], base::Json::array({base::Json(before)}));
    EXPECT_EQ(saved[key]["values"][0]["existed"], c.before.has_value());

    // Switching on again keeps the first before-state.
    ASSERT_FALSE(setGameOption(exePath(), c.option, true));
    EXPECT_EQ(sys::findBackup(key)->Values, std::vector<SavedValue>{before});

    ASSERT_FALSE(setGameOption(exePath(), c.option, false));
    EXPECT_FALSE(isOn(c.option));
    EXPECT_EQ(readBack(c.option), before);
    EXPECT_FALSE(sys::hasBackup(key));
    EXPECT_FALSE(backupJson().contains(key));
    cleanRegistry();
  }
  const auto log = core::readActivity();
  ASSERT_EQ(log.size(), 18u);
  EXPECT_EQ(log[0].action, "Game boost");
  EXPECT_EQ(log[0].detail, "TessaruneOptGame.exe: turned off nofso");
  EXPECT_EQ(log[2].detail, "TessaruneOptGame.exe: turned on nofso");
}

TEST_F(Options, SwitchingOffWhatTheProgramNeverSwitchedOnDeletesTheValue) {
  ASSERT_FALSE(sys::writeChange(sys::sz("HKCU", kGpu, exePath(), "GpuPreference=2;")));
  const base::Reply off = actionSetGame({base::Json(exePath()), "gpu", false});
  EXPECT_FALSE(off.error);
  EXPECT_TRUE(off.result.is_null());
  EXPECT_FALSE(readBack("gpu").Existed);
}

TEST_F(Options, AGoneExeCannotBeSwitchedOnNorAnUnknownOptionEither) {
  const std::string gone = testsupport::testRoot() + "\\opts\\Gone\\gone.exe";
  const struct {
    std::string exe;
    const char* option;
    bool on;
    const char* error;
  } cases[] = {
      {gone, "priority", true, "that game isn't at this location anymore"},
      {gone, "nonsense", false, "unknown option"},
      {base::dirOf(exePath()), "gpu", true, "that game isn't at this location anymore"},
      {exePath(), "nonsense", true, "unknown option"},
      {exePath(), "GPU", true, "unknown option"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(setGameOption(c.exe, c.option, c.on).message(), c.error) << c.exe << " " << c.option;
  EXPECT_FALSE(base::pathExists(sys::backupFile()));
  EXPECT_TRUE(core::readActivity().empty());
}

// Two games whose exes share a file name share the one priority value Windows reads: the user's
// own value comes back only when the last of them switches it off, in either order.
TEST_F(Options, PriorityIsPutBackWhenTheLastGameSharingItsValueSwitchesOff) {
  const std::string other = testsupport::testRoot() + "\\opts\\Other Dir\\TessaruneOptGame.exe";
  testsupport::writeText(other, "MZ");
  const std::string record = "game:priority:tessaruneoptgame.exe";
  for (bool userValue : {false, true})
    for (bool firstOffFirst : {true, false}) {
      SCOPED_TRACE(std::string(userValue ? "over the user's 2" : "over nothing") +
                   (firstOffFirst ? ", first off first" : ", second off first"));
      if (userValue) {
        ASSERT_FALSE(
            sys::writeChange(sys::dw("HKLM", where("priority").Path, "CpuPriorityClass", 2)));
      }
      const SavedValue before = readBack("priority");
      ASSERT_FALSE(setGameOption(exePath(), "priority", true));
      ASSERT_FALSE(setGameOption(other, "priority", true));
      EXPECT_EQ(sys::findBackup(record)->Values, std::vector<SavedValue>{before});
      EXPECT_TRUE(optionBackedUp(exePath(), "priority"));

      ASSERT_FALSE(setGameOption(firstOffFirst ? exePath() : other, "priority", false));
      EXPECT_TRUE(isOn("priority")) << "the other game still uses it";
      EXPECT_TRUE(backupJson().contains(record));
      ASSERT_FALSE(setGameOption(firstOffFirst ? other : exePath(), "priority", false));
      EXPECT_EQ(readBack("priority"), before);
      EXPECT_TRUE(sys::backupsSnapshot().empty());
      EXPECT_FALSE(backupJson().contains(record));
      cleanRegistry();
    }
}

// Only the program's own flag goes into the compatibility flags and comes out again: what the
// user set in the Compatibility tab, before or since, stays.
TEST_F(Options, FullscreenFlagLeavesTheUsersCompatibilityFlagsAlone) {
  const struct {
    const char* before;  // nullptr: no value
    const char* on;
    const char* since;  // the user's change while on; nullptr: none
    const char* off;    // nullptr: no value
  } cases[] = {
      {nullptr, "~ DISABLEDXMAXIMIZEDWINDOWEDMODE", nullptr, nullptr},
      {"~ RUNASADMIN", "~ RUNASADMIN DISABLEDXMAXIMIZEDWINDOWEDMODE", nullptr, "~ RUNASADMIN"},
      {"~  RUNASADMIN  ", "~ RUNASADMIN DISABLEDXMAXIMIZEDWINDOWEDMODE", nullptr,
       "~  RUNASADMIN  "},
      {"~ RUNASADMIN", "~ RUNASADMIN DISABLEDXMAXIMIZEDWINDOWEDMODE",
       "~ RUNASADMIN DISABLEDXMAXIMIZEDWINDOWEDMODE HIGHDPIAWARE", "~ RUNASADMIN HIGHDPIAWARE"},
      {nullptr, "~ DISABLEDXMAXIMIZEDWINDOWEDMODE", "~ DISABLEDXMAXIMIZEDWINDOWEDMODE WIN8RTM",
       "~ WIN8RTM"},
      // The user's own flag stays when the program switches the option off.
      {"~ disabledxmaximizedwindowedmode HIGHDPIAWARE",
       "~ disabledxmaximizedwindowedmode HIGHDPIAWARE", nullptr,
       "~ disabledxmaximizedwindowedmode HIGHDPIAWARE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before ? c.before : "no value");
    if (c.before) {
      ASSERT_FALSE(sys::writeChange(sys::sz("HKCU", kLayers, exePath(), c.before)));
    }
    ASSERT_FALSE(setGameOption(exePath(), "nofso", true));
    EXPECT_EQ(readBack("nofso").SZ, c.on);
    if (c.since) {
      ASSERT_FALSE(sys::writeChange(sys::sz("HKCU", kLayers, exePath(), c.since)));
    }
    ASSERT_FALSE(setGameOption(exePath(), "nofso", false));
    const SavedValue off = readBack("nofso");
    EXPECT_EQ(off.Existed, c.off != nullptr);
    if (c.off) {
      EXPECT_EQ(off.SZ, c.off);
    }
    EXPECT_TRUE(sys::backupsSnapshot().empty());
    cleanRegistry();
  }
  // Switched off without a backup, only the flag goes.
  ASSERT_FALSE(sys::writeChange(
      sys::sz("HKCU", kLayers, exePath(), "~ RUNASADMIN DISABLEDXMAXIMIZEDWINDOWEDMODE")));
  ASSERT_FALSE(setGameOption(exePath(), "nofso", false));
  EXPECT_EQ(readBack("nofso").SZ, "~ RUNASADMIN");
}

TEST_F(Options, NothingIsWrittenWhenTheBeforeStateCannotBeKept) {
  // backup.json cannot be written: a folder stands in its way.
  ASSERT_FALSE(base::makeDirs(sys::backupFile()));
  EXPECT_TRUE(setGameOption(exePath(), "nofso", true));
  EXPECT_FALSE(readBack("nofso").Existed);
  base::removeTree(sys::backupFile());
  sys::clearBackups();

  // A number value of three bytes cannot be read exactly, so it is neither saved as missing
  // nor overwritten.
  ASSERT_FALSE(sys::writeChange(sys::dw("HKLM", where("priority").Path, "CpuPriorityClass", 1)));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, base::utf16(where("priority").Path).c_str(), 0,
                          KEY_SET_VALUE, &key),
            ERROR_SUCCESS);
  const BYTE three[3] = {5, 0, 0};
  RegSetValueExW(key, L"CpuPriorityClass", 0, REG_DWORD, three, 3);
  RegCloseKey(key);
  EXPECT_TRUE(setGameOption(exePath(), "priority", true));
  EXPECT_FALSE(sys::hasBackup("game:priority:" + base::lower(exePath())));
  BYTE data[8] = {};
  DWORD size = sizeof data, type = 0;
  ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, base::utf16(where("priority").Path).c_str(),
                         L"CpuPriorityClass", RRF_RT_ANY | RRF_NOEXPAND, &type, data, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(data[0], 5);
}

TEST_F(Options, RemovingAGameResetsItsOptionsAndDropsItFromTheList) {
  core::updateSettings([](core::appSettings& s) {
    s.extraGames = std::vector<std::string>{"C:\\Other\\keep.exe", base::lower(exePath())};
  });
  ASSERT_FALSE(sys::writeChange(sys::sz("HKCU", kLayers, exePath(), "~ HIGHDPIAWARE")));
  const SavedValue layersBefore = readBack("nofso");
  ASSERT_FALSE(setGameOption(exePath(), "gpu", true));
  ASSERT_FALSE(setGameOption(exePath(), "nofso", true));

  const base::Reply removed = actionRemoveGame({base::Json(exePath())});
  EXPECT_FALSE(removed.error);
  EXPECT_TRUE(removed.result.is_null());
  EXPECT_FALSE(readBack("gpu").Existed);
  EXPECT_EQ(readBack("nofso"), layersBefore);
  EXPECT_TRUE(sys::backupsSnapshot().empty());
  EXPECT_EQ(core::settingsSnapshot().extraGames, std::vector<std::string>{"C:\\Other\\keep.exe"});
  const std::string file = testsupport::readText(core::settingsPath());
  EXPECT_EQ(file.find("tessaruneoptgame"), std::string::npos) << file;
}

// The exe was uninstalled: removing the game still switches its options off, and one that
// cannot be is reported.
TEST_F(Options, RemovingAGameWhoseExeIsGoneSwitchesItsOptionsOff) {
  ASSERT_FALSE(sys::writeChange(sys::dw("HKLM", where("priority").Path, "CpuPriorityClass", 2)));
  const SavedValue priorityBefore = readBack("priority");
  for (const char* option : {"priority", "gpu", "nofso"})
    ASSERT_FALSE(setGameOption(exePath(), option, true));
  base::removeTree(base::dirOf(exePath()));

  EXPECT_FALSE(actionRemoveGame({base::Json(exePath())}).error);
  EXPECT_EQ(readBack("priority"), priorityBefore);
  EXPECT_FALSE(readBack("gpu").Existed);
  EXPECT_FALSE(readBack("nofso").Existed);
  EXPECT_TRUE(sys::backupsSnapshot().empty());

  // The flags value became something that cannot be read exactly: that option stays backed up
  // and the answer says so; the others are switched off.
  testsupport::writeText(exePath(), "MZ");
  ASSERT_FALSE(setGameOption(exePath(), "gpu", true));
  ASSERT_FALSE(setGameOption(exePath(), "nofso", true));
  base::removeTree(base::dirOf(exePath()));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, base::utf16(kLayers).c_str(), 0, KEY_SET_VALUE, &key),
            ERROR_SUCCESS);
  const BYTE three[3] = {5, 0, 0};
  RegSetValueExW(key, base::utf16(exePath()).c_str(), 0, REG_DWORD, three, 3);
  RegCloseKey(key);
  const base::Reply removed = actionRemoveGame({base::Json(exePath())});
  EXPECT_TRUE(removed.error.message().starts_with("couldn't turn off nofso: "))
      << removed.error.message();
  EXPECT_FALSE(readBack("gpu").Existed);
  EXPECT_TRUE(optionBackedUp(exePath(), "nofso"));
}

}  // namespace
}  // namespace games
