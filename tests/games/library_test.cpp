// The game library over a PC laid out as the launchers leave it: a Steam install with two
// libraries (one with a space in its path), Epic Games manifests, two Roblox versions and exes
// added by hand. Game exes are sleeper copies padded to size; one game really runs.
#include "games/library.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/files.h"
#include "base/folders.h"
#include "base/utf.h"
#include "core/settings.h"
#include "games/actions.h"
#include "tests/support/fixtures.h"
#include "tests/support/links.h"
#include "tests/support/sleepers.h"
#include "system/registry.h"

namespace games {
namespace {

using testsupport::testRoot;
using testsupport::writeSleeperCopy;
using testsupport::writeText;

constexpr uint64_t kKiB = 1024;

std::string root(const std::string& rest) {
  return testRoot() + "\\library\\" + rest;
}
std::string steam(const std::string& rest) {
  return root("Steam\\" + rest);
}
std::string library(const std::string& rest) {
  return root("Steam Library\\" + rest);
}
// The launcher's manifests are in the machine's ProgramData, whatever the variable says.
std::string programData() {
  return base::knownFolder(FOLDERID_ProgramData).value;
}
std::string manifests(const std::string& rest) {
  return programData() + "\\Epic\\EpicGamesLauncher\\Data\\Manifests\\" + rest;
}
std::string roblox(const std::string& rest) {
  return base::getEnv("LOCALAPPDATA") + "\\Roblox\\Versions\\" + rest;
}

std::string acf(const std::string& name, const std::string& installDir) {
  return "\"AppState\"\n{\n\t\"appid\"\t\t\"1\"\n\t\"Universe\"\t\t\"1\"\n\t\"name\"\t\t\"" + name +
         "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"" + installDir +
         "\"\n\t\"SizeOnDisk\"\t\t\"0\"\n}\n";
}

std::string escaped(std::string path) {
  std::string out;
  for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

void setModTime(const std::string& path, uint64_t time) {
  HANDLE file = CreateFileW(base::utf16(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME ft{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &ft));
  CloseHandle(file);
}

const char* kSteamKey = "Software\\Valve\\Steam";

class Library : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Steam's own folder lists itself (in another letter case) and a library with a space.
    writeText(
        steam("steamapps\\libraryfolders.vdf"),
        "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
            escaped(base::lower(steam("").substr(0, steam("").size() - 1))) +
            "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"0\"\n\t\t}\n\t}"
            "\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
            escaped(library("").substr(0, library("").size() - 1)) + "\"\n\t}\n}\n");
    writeText(steam("steamapps\\appmanifest_228980.acf"),
              acf("Steamworks Common Redistributables", "Steamworks Shared"));
    writeSleeperCopy(steam("steamapps\\common\\Steamworks Shared\\shared.exe"), 300 * kKiB);
    // The biggest exes here are a crash handler, an uninstaller and one too deep to look at.
    writeText(steam("steamapps\\appmanifest_1001.acf"), acf("Hollow Drift", "Hollow Drift"));
    writeSleeperCopy(steam("steamapps\\common\\Hollow Drift\\UnityCrashHandler64.exe"), 900 * kKiB);
    writeSleeperCopy(steam("steamapps\\common\\Hollow Drift\\unins000.exe"), 800 * kKiB);
    writeSleeperCopy(steam("steamapps\\common\\Hollow Drift\\Tools\\Win64\\HollowDrift.exe"),
                     600 * kKiB);
    writeSleeperCopy(steam("steamapps\\common\\Hollow Drift\\launcher.exe"), 200 * kKiB);
    writeSleeperCopy(steam("steamapps\\common\\Hollow Drift\\a\\b\\c\\deep.exe"), 1000 * kKiB);
    // Counter-Strike 2 as Steam leaves it: the exe three folders down, beside a bigger crash
    // reporter, and nothing to start any higher.
    writeText(steam("steamapps\\appmanifest_730.acf"),
              acf("Counter-Strike 2", "Counter-Strike Global Offensive"));
    const std::string cs2 = steam("steamapps\\common\\Counter-Strike Global Offensive\\");
    writeSleeperCopy(cs2 + "game\\bin\\win64\\cs2.exe", 400 * kKiB);
    writeSleeperCopy(cs2 + "game\\bin\\win64\\crashhandler64.exe", 500 * kKiB);
    writeText(cs2 + "game\\csgo\\pak01_dir.vpk", "VPK");
    writeText(steam("steamapps\\appmanifest_1002.acf"), acf("ember coast", "Ember"));
    writeSleeperCopy(steam("steamapps\\common\\Ember\\Ember.exe"), 250 * kKiB);
    // Only an empty exe: nothing to start.
    writeText(steam("steamapps\\appmanifest_1003.acf"), acf("Stub", "Stub"));
    writeText(steam("steamapps\\common\\Stub\\Stub.exe"), "");
    writeText(steam("steamapps\\appmanifest_1004.acf"),
              "\"AppState\"\n{\n\t\"name\"\t\t\"No Dir\"\n}\n");
    writeText(library("steamapps\\appmanifest_2001.acf"), acf("Quiet Harbor", "Quiet Harbor"));
    running_ = std::make_unique<testsupport::Sleeper>(library("steamapps\\common\\Quiet Harbor"),
                                                      "QuietHarbor.exe");

    const std::string fortnite = root("Epic\\Fortnite\\FortniteGame\\Binaries\\Win64\\");
    writeSleeperCopy(fortnite + "FortniteLauncher.exe", 200 * kKiB);
    writeSleeperCopy(fortnite + "FortniteClient-Win64-Shipping.exe", 200 * kKiB);
    writeText(
        manifests("A1.item"),
        base::encode({{"DisplayName", "Fortnite"},
                      {"InstallLocation", root("Epic\\Fortnite")},
                      {"LaunchExecutable", "FortniteGame/Binaries/Win64/FortniteLauncher.exe"}}));
    // A second copy whose game client is missing gives no entry.
    writeSleeperCopy(root("Epic\\Old\\FortniteLauncher.exe"), 200 * kKiB);
    writeText(manifests("B2.item"), base::encode({{"DisplayName", "Fortnite (old)"},
                                                  {"InstallLocation", root("Epic\\Old")},
                                                  {"LaunchExecutable", "FortniteLauncher.exe"}}));
    writeText(manifests("C3.item"), "{\"DisplayName\": \"Broken\", ");
    writeSleeperCopy(root("Epic\\Rocket\\Rocket.exe"), 200 * kKiB);
    writeText(manifests("D4.item"), base::encode({{"displayname", "Rocket Arena"},
                                                  {"INSTALLLOCATION", root("Epic\\Rocket")},
                                                  {"launchExecutable", "Rocket.exe"}}));

    // The newer player lives in the folder that sorts last.
    writeSleeperCopy(roblox("version-aaa\\RobloxPlayerBeta.exe"), 200 * kKiB);
    writeSleeperCopy(roblox("version-bbb\\RobloxPlayerBeta.exe"), 200 * kKiB);
    setModTime(roblox("version-aaa\\RobloxPlayerBeta.exe"), 133000000000000000ull);
    setModTime(roblox("version-bbb\\RobloxPlayerBeta.exe"), 134000000000000000ull);

    writeSleeperCopy(root("Mine\\My Game.v2.exe"), 200 * kKiB);
  }
  static void TearDownTestSuite() {
    running_.reset();
    base::removeTree(testRoot() + "\\library");
    base::removeTree(programData() + "\\Epic");
    base::removeTree(base::getEnv("LOCALAPPDATA") + "\\Roblox");
  }
  void SetUp() override {
    saved_ = sys::readValue("HKCU", kSteamKey, "SteamPath");
    // Steam writes its path with forward slashes.
    std::string path = steam("");
    path.pop_back();
    for (char& c : path)
      if (c == '\\') c = '/';
    sys::writeChange(sys::sz("HKCU", kSteamKey, "SteamPath", path));
    core::updateSettings([](core::appSettings& s) {
      s = {};
      // One of these is Steam's game in other letter case, one is gone.
      s.extraGames = std::vector<std::string>{
          root("Mine\\My Game.v2.exe"), base::lower(steam("steamapps\\common\\Ember\\Ember.exe")),
          root("Mine\\Gone.exe")};
    });
  }
  void TearDown() override {
    sys::restoreValue(saved_);
    core::updateSettings([](core::appSettings& s) { s = {}; });
  }

  static std::unique_ptr<testsupport::Sleeper> running_;
  sys::SavedValue saved_;
};
std::unique_ptr<testsupport::Sleeper> Library::running_;

TEST_F(Library, FindsEverySourceSortedByNameWithExesAndRunningState) {
  struct row {
    const char* name;
    std::string exe;
    const char* source;
    bool running;
  };
  const std::vector<row> expected = {
      {"Counter-Strike 2",
       steam("steamapps\\common\\Counter-Strike Global Offensive\\game\\bin\\win64\\cs2.exe"),
       "Steam", false},
      {"Fortnite",
       root("Epic\\Fortnite\\FortniteGame\\Binaries\\Win64\\FortniteClient-Win64-Shipping.exe"),
       "Epic Games", false},
      {"Hollow Drift", steam("steamapps\\common\\Hollow Drift\\Tools\\Win64\\HollowDrift.exe"),
       "Steam", false},
      {"My Game.v2", root("Mine\\My Game.v2.exe"), "Added by you", false},
      {"Quiet Harbor", library("steamapps\\common\\Quiet Harbor\\QuietHarbor.exe"), "Steam", true},
      {"Roblox", roblox("version-bbb\\RobloxPlayerBeta.exe"), "Roblox", false},
      {"Rocket Arena", root("Epic\\Rocket\\Rocket.exe"), "Epic Games", false},
      {"ember coast", steam("steamapps\\common\\Ember\\Ember.exe"), "Steam", false},
  };
  const std::vector<game> found = detectGames();
  ASSERT_EQ(found.size(), expected.size()) << base::encode(base::Json(found));
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].name, expected[i].name);
    EXPECT_EQ(found[i].exe, expected[i].exe);
    EXPECT_EQ(found[i].source, expected[i].source) << found[i].name;
    EXPECT_EQ(found[i].running, expected[i].running) << found[i].name;
    EXPECT_FALSE(found[i].priority || found[i].gpu || found[i].noFso) << found[i].name;
  }
  // The action answers the same list, keys in their fixed order.
  const base::Reply reply = actionGames({});
  ASSERT_FALSE(reply.error);
  EXPECT_EQ(base::encode(reply.result[1]).substr(0, 20), "{\"name\":\"Fortnite\",\"");
  EXPECT_EQ(
      base::encode(reply.result[4]).substr(base::encode(reply.result[4]).find(",\"source\"")),
      ",\"source\":\"Steam\",\"priority\":false,\"gpu\":false,\"noFso\":false,\"running\":true}");
}

TEST_F(Library, TheRunningGameIsNamedFromTheLibrary) {
  EXPECT_EQ(runningGame(), "Quiet Harbor");
}

TEST_F(Library, SteamLibrariesComeFromTheRegistryAndTheFoldersFile) {
  std::string first = steam("");
  first.pop_back();
  std::string second = library("");
  second.pop_back();
  EXPECT_EQ(steamLibraries(), (std::vector<std::string>{first, second}));

  // Without the folders file, Steam's own folder is the only library.
  const std::string vdf = steam("steamapps\\libraryfolders.vdf");
  ASSERT_TRUE(MoveFileW(base::utf16(vdf).c_str(), base::utf16(vdf + ".away").c_str()));
  EXPECT_EQ(steamLibraries(), (std::vector<std::string>{first}));
  ASSERT_TRUE(MoveFileW(base::utf16(vdf + ".away").c_str(), base::utf16(vdf).c_str()));
}

TEST_F(Library, NoSteamPathMeansNoSteamGames) {
  for (const std::string& value : {std::string("<none>"), std::string("")}) {
    if (value == "<none>")
      sys::restoreValue({"HKCU", kSteamKey, "SteamPath", false, 0, 0, "", {}});
    else
      sys::writeChange(sys::sz("HKCU", kSteamKey, "SteamPath", value));
    EXPECT_TRUE(steamLibraries().empty());
    std::vector<std::string> names;
    for (const game& g : detectGames()) {
      EXPECT_NE(g.source, "Steam") << g.name;
      names.push_back(g.name);
    }
    // Ember.exe now counts as added by hand, named as the settings spell it.
    EXPECT_EQ(names, (std::vector<std::string>{"Fortnite", "My Game.v2", "Roblox", "Rocket Arena",
                                               "ember"}));
  }
}

TEST_F(Library, ManifestsAndExesAreReadFromDisk) {
  const acfFields fields = parseACF(steam("steamapps\\appmanifest_1001.acf"));
  EXPECT_EQ(fields.name, "Hollow Drift");
  EXPECT_EQ(fields.installDir, "Hollow Drift");
  const acfFields missing = parseACF(steam("steamapps\\appmanifest_9.acf"));
  EXPECT_TRUE(missing.name.empty() && missing.installDir.empty());
  EXPECT_EQ(guessExe(steam("steamapps\\common\\Stub")), "");
  EXPECT_EQ(guessExe(steam("steamapps\\common\\Nowhere")), "");
}

// The manifests are the user's to write and the library may hold links: the walk stays inside
// the library and never goes where a link points.
TEST_F(Library, TheWalkNeverLeavesTheLibraryNorFollowsALink) {
  const std::string outside = root("Outside\\Huge");
  writeSleeperCopy(outside + "\\huge.exe", 2000 * kKiB);
  const std::string linkedGame = steam("steamapps\\common\\Linked");
  const std::string linkedMods = steam("steamapps\\common\\Ember\\Mods");
  testsupport::plantLink(linkedGame, outside);
  testsupport::plantLink(linkedMods, outside);
  const std::vector<std::pair<std::string, std::string>> planted = {
      {"appmanifest_3001.acf", acf("Linked Game", "Linked")},
      {"appmanifest_3002.acf", acf("Climber", "..\\..\\..\\Outside\\Huge")},
      {"appmanifest_3003.acf", acf("Slash Climber", "Ember/../../../Outside/Huge")},
      {"appmanifest_3004.acf", acf("Absolute", outside)},
  };
  for (const auto& [file, text] : planted) writeText(steam("steamapps\\" + file), text);

  std::vector<std::string> names;
  for (const game& g : detectGames()) {
    names.push_back(g.name);
    if (g.name == "ember coast") {
      EXPECT_EQ(g.exe, steam("steamapps\\common\\Ember\\Ember.exe"));
    }
    EXPECT_EQ(g.exe.find("huge.exe"), std::string::npos) << g.name;
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "ember coast"), names.end());
  EXPECT_EQ(guessExe(linkedGame), "");

  for (const auto& [file, text] : planted)
    DeleteFileW(base::utf16(steam("steamapps\\" + file)).c_str());
  testsupport::removeLink(linkedGame);
  testsupport::removeLink(linkedMods);
  base::removeTree(root("Outside"));
}

// A benchmark, not a test: run it with --gtest_also_run_disabled_tests
// --gtest_filter=*Benchmark* to see what one detection costs on this fixture.
TEST_F(Library, DISABLED_BenchmarkDetection) {
  constexpr int kRounds = 40;
  for (auto [label, run] : std::initializer_list<std::pair<const char*, void (*)()>>{
           {"detectGames", [] { ASSERT_EQ(detectGames().size(), 8u); }},
           {"runningGame", [] { ASSERT_EQ(runningGame(), "Quiet Harbor"); }}}) {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (int i = 0; i < kRounds; ++i) run();
    QueryPerformanceCounter(&end);
    const double ms = (end.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart / kRounds;
    std::printf("%s: %.2f ms a call over %d calls\n", label, ms, kRounds);
  }
}

}  // namespace
}  // namespace games
