#include <windows.h>

#include <gtest/gtest.h>

#include "core/datadir.h"
#include "core/settings.h"
#include "base/files.h"
#include "base/utf.h"
#include "tests/support/fixtures.h"

namespace {

using testsupport::readText;
using testsupport::writeText;

class SettingsFile : public testing::Test {
 protected:
  void SetUp() override {
    core::updateSettings([](core::appSettings& s) { s = {}; });
    base::removeTree(core::settingsPath());
  }
};

TEST_F(SettingsFile, MissingKeysKeepDefaultsAndTheNextSaveWritesAllFive) {
  writeText(core::settingsPath(), R"({"timerRes":true,"somethingNew":1})");
  core::loadSettings();
  const core::appSettings s = core::settingsSnapshot();
  EXPECT_TRUE(s.timerRes);
  EXPECT_FALSE(s.extraGames.has_value());
  EXPECT_FALSE(s.keepOpen.has_value());
  EXPECT_EQ(s.boostMode, "");
  EXPECT_FALSE(s.autoBoost);

  ASSERT_FALSE(core::saveSettings());
  EXPECT_EQ(readText(core::settingsPath()),
            "{\n  \"extraGames\": null,\n  \"timerRes\": true,\n  \"keepOpen\": null,\n"
            "  \"boostMode\": \"\",\n  \"autoBoost\": false\n}");
}

TEST_F(SettingsFile, SavedListsAndTextRoundTrip) {
  ASSERT_FALSE(core::updateSettings([](core::appSettings& s) {
    s.keepOpen = std::vector<std::string>{"discord.exe"};
    s.extraGames = std::vector<std::string>{};
    s.boostMode = "pause";
    s.autoBoost = true;
  }));
  EXPECT_NE(readText(core::settingsPath()).find("\"extraGames\": [],"), std::string::npos);
  core::updateSettings([](core::appSettings& s) { s = {}; });
  writeText(core::settingsPath(),
            R"({"keepOpen":["discord.exe"],"extraGames":[],"boostMode":"pause","autoBoost":true})");
  core::loadSettings();
  const core::appSettings s = core::settingsSnapshot();
  ASSERT_TRUE(s.keepOpen.has_value());
  EXPECT_EQ(*s.keepOpen, std::vector<std::string>{"discord.exe"});
  ASSERT_TRUE(s.extraGames.has_value());
  EXPECT_TRUE(s.extraGames->empty());
  EXPECT_EQ(s.boostMode, "pause");
  EXPECT_TRUE(s.autoBoost);
}

TEST_F(SettingsFile, UndecodableFileIsKeptAsideAndNeverOverwritten) {
  const std::string path = core::settingsPath();
  // Bad syntax, a wrong type, a number no double holds, and nesting past any real file.
  const std::string broken[] = {"{\"timerRes\": tru", "{\"timerRes\":\"yes\"}",
                                "{\"timerRes\":1e400}", std::string(1 << 20, '[')};
  for (const std::string& text : broken) {
    writeText(path, text);
    core::loadSettings();
    EXPECT_FALSE(base::pathExists(path)) << text.substr(0, 40);
    ASSERT_FALSE(core::saveSettings());
    EXPECT_NE(readText(path).find("\"timerRes\": false"), std::string::npos);

    // The broken original is still there under its new name.
    bool found = false;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(base::utf16(path + ".bad-*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << text.substr(0, 40);
    do {
      if (readText(base::joinPath(base::dirOf(path), base::utf8(data.cFileName))) == text)
        found = true;
    } while (!found && FindNextFileW(find, &data));
    FindClose(find);
    EXPECT_TRUE(found) << text.substr(0, 40);
    base::removeTree(path);
  }
}

TEST(DataDir, FallsBackToLocalAppDataWhenProgramDataCannotBeMade) {
  testsupport::ScratchDir dir("datadir");
  writeText(dir.file("blocker"), "a file where a folder should be");
  const std::string chosen = core::chooseDataDir(dir.file("blocker\\sub"), dir.file("local")).path;
  EXPECT_EQ(chosen, dir.file("local\\Tessarune\\Data"));
  EXPECT_TRUE(base::isDir(chosen));
}

TEST(DataDir, UsesProgramDataFolderWhenItCanBeMade) {
  testsupport::ScratchDir dir("datadir-ok");
  EXPECT_EQ(core::chooseDataDir(dir.file("pd"), "").path, dir.file("pd\\Tessarune"));
  EXPECT_TRUE(base::isDir(dir.file("pd\\Tessarune")));
  EXPECT_EQ(core::logPath(), base::joinPath(core::dataDir(), "activity.log"));
}

}  // namespace
