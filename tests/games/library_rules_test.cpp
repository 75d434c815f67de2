// The library's readers of launcher files and its exe rules, on texts as the launchers write
// them and on the ways they go wrong.
#include "games/library_rules.h"

#include <gtest/gtest.h>

namespace games {
namespace {

TEST(LibraryRules, SteamLibraryLinesAreTokenised) {
  const struct {
    const char* text;
    std::vector<std::string> paths;
  } cases[] = {
      {"\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\r\n",
       {"C:\\Program Files (x86)\\Steam"}},
      {"\"path\" \"D:\\\\Steam Library\"\n\"path\"\t\"E:\\\\Games\"  // second\n",
       {"D:\\Steam Library", "E:\\Games"}},
      // Listed twice, listed twice.
      {"\"path\" \"E:\\\\G\"\n\"path\" \"E:\\\\G\"\n", {"E:\\G", "E:\\G"}},
      {"\"path\" \"D:\\\\a \\\"b\\\"\"\n", {"D:\\a \"b\""}},
      // Not library lines: other keys, a key in other letter case, a bare word, an open
      // quote, a third token, an empty value, the key alone.
      {"\"label\" \"D:\\\\x\"\n\"Path\" \"D:\\\\x\"\npath \"D:\\\\x\"\n\"path\" \"D:\\\\x\n"
       "\"path\" \"D:\\\\x\" \"y\"\n\"path\" \"\"\n\"path\"\n",
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(vdfLibraryPaths(c.text), c.paths) << c.text;
}

TEST(LibraryRules, AppManifestFieldsSplitAtTwoTabs) {
  const acfFields f = parseACFText(
      "\"AppState\"\n{\n\t\"appid\"\t\t\"730\"\n\t\"name\"\t\t\"Counter-Strike 2\"\r\n"
      "\t\"installdir\"\t\t\"Counter-Strike Global Offensive\"\n\t\"Name\"\t\t\"other\"\n"
      "\t\"installdir\" \"one tab only\"\n}\n");
  EXPECT_EQ(f.name, "Counter-Strike 2");
  EXPECT_EQ(f.installDir, "Counter-Strike Global Offensive");
  // A later line wins.
  EXPECT_EQ(parseACFText("\"name\"\t\t\"a\"\n\"name\"\t\t\"b\"\n").name, "b");
  const acfFields empty = parseACFText("garbage");
  EXPECT_TRUE(empty.name.empty() && empty.installDir.empty());
}

TEST(LibraryRules, EpicManifests) {
  const struct {
    const char* text;
    bool found;
    const char* name;
    const char* exe;
  } cases[] = {
      {R"({"DisplayName":"Fortnite","InstallLocation":"C:\\Epic\\Fortnite",
           "LaunchExecutable":"FortniteGame/Binaries/Win64/FortniteLauncher.exe","AppName":"x"})",
       true, "Fortnite",
       "C:\\Epic\\Fortnite\\FortniteGame\\Binaries\\Win64\\FortniteClient-Win64-Shipping.exe"},
      {R"({"displayname":"Rocket","installLOCATION":"D:\\R\\","launchexecutable":"fortnitelauncher.EXE"})",
       true, "Rocket", "D:\\R\\FortniteClient-Win64-Shipping.exe"},
      {R"({"DisplayName":"A","InstallLocation":"D:\\A","LaunchExecutable":"bin/a.exe"})", true, "A",
       "D:\\A\\bin\\a.exe"},
      {R"({"DisplayName":"A","InstallLocation":"","LaunchExecutable":"a.exe"})", false, "", ""},
      {R"({"DisplayName":"A","InstallLocation":"D:\\A"})", false, "", ""},
      {R"({"DisplayName":7,"InstallLocation":"D:\\A","LaunchExecutable":"a.exe"})", false, "", ""},
      {R"(["DisplayName"])", false, "", ""},
      {R"({"DisplayName":"A", )", false, "", ""},
  };
  for (const auto& c : cases) {
    const auto entry = epicManifest(c.text);
    ASSERT_EQ(entry.has_value(), c.found) << c.text;
    if (!entry) continue;
    EXPECT_EQ(entry->name, c.name);
    EXPECT_EQ(entry->exe, c.exe);
  }
}

TEST(LibraryRules, InstallFoldersStayInsideTheLibrary) {
  const struct {
    const char* dir;
    bool inside;
  } cases[] = {
      {"Counter-Strike Global Offensive", true},
      {"Game\\Sub", true},
      {"My..Game", true},
      {"..game", true},
      {"", false},
      {"..", false},
      {"..\\..\\Windows", false},
      {"Game\\..\\..\\..", false},
      {"Game/../..", false},
      {"Game\\...", false},
      {"Game\\. .\\x", false},
      {"C:\\Windows", false},
      {"C:Windows", false},
      {"\\Windows", false},
      {"/Windows", false},
      {"\\\\server\\share", false},
  };
  for (const auto& c : cases) EXPECT_EQ(installDirInsideLibrary(c.dir), c.inside) << c.dir;
}

TEST(LibraryRules, HelpersAreNotTheGame) {
  for (const char* name : {"unins000.exe", "UnityCrashHandler64.exe", "vc_redist.x64.exe",
                           "DXSETUP.exe", "EasyAntiCheat_EOS_Setup.exe", "BE_Service_x64.exe",
                           "CrashReportClient.exe", "launcher_helper.exe", "Uninstall.exe"})
    EXPECT_TRUE(notTheGame(name)) << name;
  for (const char* name : {"game.exe", "HollowDrift.exe", "Launcher.exe"})
    EXPECT_FALSE(notTheGame(name)) << name;
}

TEST(LibraryRules, WildcardsMatchWholeNamesIgnoringCase) {
  EXPECT_TRUE(wildcardMatch("*.exe", "Game.EXE"));
  EXPECT_TRUE(wildcardMatch("appmanifest_*.acf", "appmanifest_730.acf"));
  EXPECT_TRUE(wildcardMatch("*", ""));
  EXPECT_TRUE(wildcardMatch("a*b*c", "aXbYbZc"));
  EXPECT_TRUE(wildcardMatch("?.item", "A.item"));
  EXPECT_FALSE(wildcardMatch("*.exe", "game.exe1"));
  EXPECT_FALSE(wildcardMatch("*.acf", "appmanifest.acfx"));
  EXPECT_FALSE(wildcardMatch("appmanifest_*.acf", "xappmanifest_1.acf"));
}

TEST(LibraryRules, SortedByNameInByteOrderKeepingSourceOrder) {
  std::vector<game> list;
  for (const auto& [name, exe] : std::vector<std::pair<std::string, std::string>>{
           {"b", "1"}, {"B", "2"}, {"a", "3"}, {"B", "4"}, {"Zed", "5"}})
    list.push_back({name, exe, "Steam"});
  sortGames(list);
  std::string order;
  for (const game& g : list) order += g.exe;
  EXPECT_EQ(order, "24531");
}

}  // namespace
}  // namespace games
