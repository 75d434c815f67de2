// The process decision rules over made-up process lists: what is shown, grouped, picked and
// spared, without touching a real process.
#include "boost/proc_rules.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/files.h"
#include "base/text.h"

#include "boost/proc_tables.h"
#include "games/known_games.h"

namespace boost {
namespace {

const std::string kWin = "c:\\windows";

// A made-up process list: pid → (snapshot name, image path, working set).
struct fakeProc {
  uint32_t pid;
  std::string full;  // empty: the process cannot be queried
  uint64_t memory = 0;
  std::string name = {};  // snapshot name; the path's file name when empty
};

struct fakeSystem {
  explicit fakeSystem(std::vector<fakeProc> list) : procs(std::move(list)) {}
  std::vector<fakeProc> procs;
  mutable std::vector<uint32_t> asked;  // pids whose path was read

  std::vector<procRow> rows() const {
    std::vector<procRow> out;
    for (const auto& p : procs) {
      std::string name = p.name;
      if (name.empty()) name = p.full.substr(p.full.find_last_of('\\') + 1);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out.push_back({p.pid, name});
    }
    return out;
  }
  exeNameLookup nameOf() const {
    return [this](uint32_t pid) -> exeName {
      asked.push_back(pid);
      for (const auto& p : procs) {
        if (p.pid != pid || p.full.empty()) continue;
        std::string base = p.full.substr(p.full.find_last_of('\\') + 1);
        for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return {p.full, base};
      }
      return {};
    };
  }
  memoryLookup memOf() const {
    return [this](uint32_t pid) -> uint64_t {
      for (const auto& p : procs)
        if (p.pid == pid) return p.memory;
      return 0;
    };
  }
};

TEST(ProcTables, HoldEveryListedEntry) {
  EXPECT_EQ(neverClose().size(), 63u);
  EXPECT_EQ(boostSpared().size(), 43u);
  EXPECT_EQ(knownApps().size(), 32u);
  EXPECT_EQ(helperLabels().size(), 50u);
  EXPECT_EQ(keepOpenPatterns().size(), 84u);
  EXPECT_EQ(gamePatterns().size(), 33u);
  EXPECT_EQ(games::knownGames().size(), 17u);
  // Names are compared in lower case, so every key must be stored that way.
  for (const auto& [exe, app] : knownApps()) EXPECT_EQ(exe, base::lower(exe));
  for (const auto& [exe, label] : helperLabels()) EXPECT_EQ(exe, base::lower(exe));
}

TEST(ProcRules, WalkSkipsLowPidsAndOwnProcess) {
  for (uint32_t pid : {0u, 1u, 4u, 777u}) EXPECT_TRUE(sys::walkSkips(pid, 777)) << pid;
  EXPECT_FALSE(sys::walkSkips(5, 777));
}

TEST(ProcRules, WindowsPaths) {
  struct Case {
    const char* path;
    bool system;  // isWindowsPath
    bool under;   // anywhere under the Windows folder
  } cases[] = {
      {"C:\\Windows\\System32\\svchost.exe", true, true},
      {"c:\\WINDOWS\\SysWOW64\\a.exe", true, true},
      {"C:\\Windows\\SystemApps\\Shell\\x.exe", true, true},
      {"C:\\Windows\\ImmersiveControlPanel\\SystemSettings.exe", true, true},
      {"C:\\Windows\\explorer.exe", false, true},
      {"C:\\Windows\\System32", false, true},
      {"C:\\WindowsApps\\x.exe", false, false},
      {"C:\\Program Files\\Windows\\System32\\x.exe", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sys::isWindowsPathIn(kWin, c.path), c.system) << c.path;
    EXPECT_EQ(underWindowsFolder(kWin, c.path), c.under) << c.path;
  }
}

TEST(ProcRules, FileStemKeepsCaseAndDropsOnlyTheLastExtension) {
  EXPECT_EQ(base::fileStem("C:\\Apps\\Foo.Bar.EXE"), "Foo.Bar");
  EXPECT_EQ(base::fileStem("C:\\Apps\\NoExtension"), "NoExtension");
  EXPECT_EQ(base::fileStem("C:\\Some.Folder\\tool"), "tool");
  EXPECT_EQ(base::fileStem("C:/Some.Folder/tool"), "tool");
  EXPECT_EQ(base::fileStem("discord.exe"), "discord");
}

TEST(ProcRules, LabelsKeepOpenAndGames) {
  struct Case {
    const char* full;
    const char* base;
    const char* label;
    bool keep;
    bool game;
  } cases[] = {
      {"C:\\Program Files\\Steam\\steamwebhelper.exe", "steamwebhelper.exe", "Steam", false, true},
      {"C:\\Users\\u\\AppData\\Local\\Discord\\app-1.0\\Discord.exe", "discord.exe", "Discord",
       false, false},
      {"C:\\Program Files\\Adobe\\AdobeARM.exe", "adobearm.exe", "Adobe updater", false, false},
      // An empty helper label falls through to the file name.
      {"C:\\Program Files\\ClickToRun\\OfficeClickToRun.exe", "officeclicktorun.exe",
       "OfficeClickToRun", false, false},
      {"C:\\Roblox\\Versions\\v1\\RobloxPlayerBeta.exe", "robloxplayerbeta.exe", "Roblox", true,
       true},
      {"D:\\Games\\cs2.exe", "cs2.exe", "cs2", false, true},
      {"C:\\Program Files\\Logitech\\LGHUB\\lghub.exe", "lghub.exe", "lghub", true, false},
      {"C:\\Program Files\\EasyAntiCheat\\EasyAntiCheat.exe", "easyanticheat.exe", "EasyAntiCheat",
       true, true},
      {"C:\\Tools\\MyVPN.exe", "myvpn.exe", "MyVPN", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(appLabel(c.full, c.base), c.label) << c.full;
    EXPECT_EQ(keepOpen(c.full, c.base), c.keep) << c.full;
    EXPECT_EQ(supportsGame(c.full, c.base), c.game) << c.full;
  }
}

TEST(ProcRules, KeepOpenListIsTrimmedLowerCasedUniqueAndSorted) {
  EXPECT_EQ(normalizeKeepOpen({" Discord.EXE ", "discord.exe", ""}),
            std::vector<std::string>{"discord.exe"});
  EXPECT_EQ(normalizeKeepOpen({"\tSpotify.exe", "b.exe", "  ", "A.exe"}),
            (std::vector<std::string>{"a.exe", "b.exe", "spotify.exe"}));
  EXPECT_TRUE(normalizeKeepOpen({}).empty());
}

TEST(ProcRules, GroupsAppsByKnownNameFirstExeAndOrder) {
  fakeSystem sys({
      {10, "C:\\Program Files\\Steam\\bin\\steamwebhelper.exe", 100},
      {11, "C:\\Program Files\\Steam\\steam.exe", 100},
      {12, "C:\\Program Files\\Steam\\bin\\steamwebhelper.exe", 100},
      {20, "C:\\Apps\\Small.exe", 10},
      {21, "C:\\Apps\\Big.Tool.exe", 900},
      {30, "C:\\Windows\\System32\\notepad.exe", 5000},
      {31, "", 5000, "locked.exe"},
      {32, "C:\\Apps\\explorer.exe", 5000},
      {33, "C:\\Apps\\anything.exe", 5000, "svchost.exe"},
      {40, "C:\\Windows\\explorer2.exe", 1},
  });
  const auto groups = groupBackgroundApps(sys.rows(), kWin, sys.nameOf(), sys.memOf());
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0].name, "Steam");
  EXPECT_EQ(groups[0].exe, "steamwebhelper.exe");
  EXPECT_EQ(groups[0].processes, 3);
  EXPECT_EQ(groups[0].memory, 300u);
  EXPECT_EQ(groups[0].kind, "launcher");
  EXPECT_EQ(groups[1].name, "Big.Tool");
  EXPECT_EQ(groups[1].kind, "other");
  EXPECT_FALSE(groups[1].suggested);
  EXPECT_EQ(groups[2].name, "Small");
  // Under the Windows folder but outside its system folders: still a background app.
  EXPECT_EQ(groups[3].name, "explorer2");
}

TEST(ProcRules, PicksAppsByExactName) {
  fakeSystem sys({
      {10, "C:\\Apps\\Discord\\Discord.exe"},
      {11, "C:\\Apps\\Discord\\Discord.exe"},
      {12, "C:\\Windows\\System32\\Discord.exe"},
      {13, "C:\\Apps\\discordish.exe"},
      {14, "C:\\Apps\\Foo.exe"},
      // Outside the system folders, so only the never-close list keeps the shell open.
      {15, "C:\\Windows\\explorer.exe"},
  });
  const auto picks =
      pickApps(sys.rows(), kWin, sys.nameOf(), {"Discord", "foo", "Missing", "explorer"});
  ASSERT_EQ(picks.size(), 2u);
  EXPECT_EQ(picks[0].pid, 10u);
  EXPECT_EQ(picks[1].pid, 11u);
  EXPECT_EQ(picks[1].label, "Discord");
  EXPECT_EQ(picks[1].image, "discord.exe");
}

TEST(ProcRules, CloseTallyListsPartlyClosedAppsOnlyAsClosed) {
  std::vector<std::string> closed, failed;
  tallyOutcomes(
      {{"Steam", false}, {"alpha", false}, {"Steam", true}, {"Zeta", true}, {"alpha", false}},
      closed, failed);
  EXPECT_EQ(closed, (std::vector<std::string>{"Steam", "Zeta"}));
  EXPECT_EQ(failed, std::vector<std::string>{"alpha"});
}

TEST(ProcRules, UnneededHelpersSkipEmptyLabelsCriticalAndKeptNames) {
  fakeSystem sys({
      {10, "", 0, "adobearm.exe"},
      {11, "", 0, "wsappx.exe"},
      {12, "", 0, "officeclicktorun.exe"},
      {13, "", 0, "smartscreen.exe"},
      {14, "", 0, "gamebar.exe"},
      {15, "", 0, "adobearm.exe"},
      {16, "", 0, "discord.exe"},
  });
  const auto picks = pickUnneeded(sys.rows(), {"gamebar.exe"});
  ASSERT_EQ(picks.size(), 2u);
  EXPECT_EQ(picks[0].pid, 10u);
  EXPECT_EQ(picks[0].label, "Adobe updater");
  EXPECT_EQ(picks[1].pid, 15u);
}

TEST(ProcRules, EverythingElseSparesWindowsPatternsGamesAndKeptApps) {
  fakeSystem sys({
      {10, "C:\\Apps\\Foo.exe"},
      {11, "C:\\Windows\\explorer2.exe"},
      {12, "C:\\Program Files\\NVIDIA Corporation\\nvtool.exe"},
      {13, "C:\\Roblox\\RobloxStudioBeta.exe"},
      {14, "C:\\Apps\\Discord.exe"},
      {15, "C:\\Apps\\cmd.exe"},
      {16, ""},
      {17, "C:\\Apps\\Spotify.exe"},
  });
  const auto picks = pickEverythingElse(sys.rows(), kWin, sys.nameOf(), {"discord.exe"});
  ASSERT_EQ(picks.size(), 2u);
  EXPECT_EQ(picks[0].label, "Foo");
  EXPECT_EQ(picks[1].label, "Spotify");
}

TEST(ProcRules, BoostTargetsPickHelpersByNameAloneAndSpareGamesWhenAsked) {
  fakeSystem sys({
      {10, "C:\\Windows\\SystemApps\\Widgets\\Widgets.exe"},
      {11, "C:\\Program Files\\Steam\\steamapps\\common\\cs2\\cs2.exe"},
      {12, "C:\\Program Files\\EasyAntiCheat\\EasyAntiCheat.exe"},
      {13, "C:\\Apps\\Discord.exe"},
      {14, "C:\\Windows\\System32\\smartscreen.exe"},
      {15, "C:\\Program Files\\ClickToRun\\OfficeClickToRun.exe"},
      {16, "C:\\Windows\\System32\\wsappx.exe"},
      {17, "C:\\Apps\\Logitech\\lghub.exe"},
      {18, "C:\\Apps\\taskmgr.exe"},
      {19, "", 0, "adobearm.exe"},
  });
  const auto all = selectBoostTargets(sys.rows(), kWin, sys.nameOf(), {}, false);
  std::vector<uint32_t> pids;
  for (const auto& t : all) pids.push_back(t.pid);
  EXPECT_EQ(pids, (std::vector<uint32_t>{10, 11, 12, 13, 15, 17, 19}));
  EXPECT_EQ(all[0].label, "Widgets");
  EXPECT_EQ(all[0].full, "");
  EXPECT_EQ(all[3].label, "Discord");
  EXPECT_EQ(all[3].full, "C:\\Apps\\Discord.exe");
  EXPECT_EQ(all[6].label, "Adobe updater");
  // Helpers are chosen by their snapshot name: their paths are never read.
  for (uint32_t helper : {10u, 19u})
    EXPECT_EQ(std::count(sys.asked.begin(), sys.asked.end(), helper), 0) << helper;

  const auto protectedTargets =
      selectBoostTargets(sys.rows(), kWin, sys.nameOf(), {"discord.exe", "widgets.exe"}, true);
  pids.clear();
  for (const auto& t : protectedTargets) pids.push_back(t.pid);
  EXPECT_EQ(pids, (std::vector<uint32_t>{15, 17, 19}));
}

TEST(ProcRules, ClosableRowsKeptFirstThenByName) {
  std::vector<boostTarget> targets = {
      {1, "medal.exe", "Medal", "C:\\Medal.exe"},
      {2, "discord.exe", "Discord", "C:\\Discord.exe"},
      {3, "discord.exe", "Discord", "C:\\Discord.exe"},
      {4, "adobearm.exe", "Adobe updater", ""},
  };
  const auto rows = closableRows(targets, {"discord.exe", "spotify.exe", "my.tool.exe"});
  ASSERT_EQ(rows.size(), 5u);
  const std::vector<std::string> names = {"Discord", "my.tool", "Spotify", "Adobe updater",
                                          "Medal"};
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(rows[i].name, names[i]) << i;
  EXPECT_EQ(base::encode(base::Json(rows[0])),
            R"({"exe":"discord.exe","name":"Discord","keep":true,"running":true,"processes":2})");
  EXPECT_EQ(base::encode(base::Json(rows[2])),
            R"({"exe":"spotify.exe","name":"Spotify","keep":true,"running":false,"processes":0})");
  EXPECT_FALSE(rows[4].keep);
}

}  // namespace
}  // namespace boost
