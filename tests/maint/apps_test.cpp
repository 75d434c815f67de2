// App removal and installation through the PowerShell and winget stand-ins: each keeps its
// packages in a state file of this test's own, which the tests set up and read back.
#include "maint/apps.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/utf.h"
#include "core/activity.h"
#include "core/datadir.h"
#include "maint/apps_rules.h"
#include "maint/upkeep_actions.h"
#include "tests/support/fixtures.h"
#include "system/tools.h"
#include "maint/winget.h"

namespace maint {
namespace {

using base::Json;
using testsupport::EnvOverride;
using testsupport::ScratchDir;

// Names are placed inside a PowerShell script, so quoting decides whether a name stays data or
// becomes code.
TEST(AppsRules, QuotingAndTheRemovalScript) {
  EXPECT_EQ(psQuote("Microsoft.BingNews"), "'Microsoft.BingNews'");
  // Each single quote is doubled, whether or not it already stands beside another: one becomes
  // two, and two become four.
  EXPECT_EQ(psQuote("O'Brien''s"), "'O''Brien''''s'");
  EXPECT_EQ(psQuote(""), "''");
  // The name appears twice because there are two places to clear: packages installed for users,
  // and the provisioned copies Windows gives to new accounts. The Stop preference ends the script
  // at the first error, which would otherwise let it carry on.
  EXPECT_EQ(removalScript("A'B"),
            "$ErrorActionPreference='Stop'; Get-AppxPackage -AllUsers -Name 'A''B' | "
            "Remove-AppxPackage -AllUsers; Get-AppxProvisionedPackage -Online | Where-Object "
            "DisplayName -eq 'A''B' | Remove-AppxProvisionedPackage -Online | Out-Null");
  // Names are trimmed and put in lower case, and blank lines are dropped, so the set can be
  // searched without regard to case.
  EXPECT_EQ(listedNames(" Microsoft.BingNews \r\n\r\nclipchamp.Clipchamp\n"),
            (std::set<std::string>{"microsoft.bingnews", "clipchamp.clipchamp"}));
}

// Entries of the wrong type are skipped one by one and do not spoil their neighbours: in the
// second case a number, a wrong key, a bare string, an object in place of a list and a stray 7 all
// fall out, and Ok.Id remains. Text that is not JSON gives an empty set instead of an exception.
TEST(AppsRules, ExportFileIdsFromTheExpectedShapeOnly) {
  struct Case {
    const char* text;
    std::set<std::string> ids;
  } cases[] = {
      {R"({"Sources":[{"Packages":[{"PackageIdentifier":"Valve.Steam"},{"PackageIdentifier":"7zip.7zip"}]},
          {"Packages":[{"PackageIdentifier":"Discord.Discord","Version":"1"}]}],"WinGetVersion":"1.9"})",
       {"valve.steam", "7zip.7zip", "discord.discord"}},
      {R"({"Sources":[{"Packages":[{"PackageIdentifier":5},{"Id":"X"},"Y",{"PackageIdentifier":"Ok.Id"}]},
          {"Packages":{}},7]})",
       {"ok.id"}},
      {R"({"Sources":{}})", {}},
      {"[]", {}},
      {"not json", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(exportedIds(c.text), c.ids) << c.text;
}

// A failed run is not always a failure for the user. Finding the package already installed is fine
// for an install, while an upgrade with nothing newer says so. Otherwise the message is the last
// line with text, or "failed" when there is none.
TEST(AppsRules, WhatAFailedWingetRunAmountsTo) {
  struct Case {
    const char* output;
    bool upgrade;
    base::Error error;
  } cases[] = {
      {"No available upgrade found.\r\nNo newer package versions are available", true,
       base::Error("already up to date")},
      {"Found an existing package ALREADY INSTALLED. Trying to upgrade...\r\nNo available upgrade "
       "found.",
       false,
       {}},
      {"A package version is already installed.", true, {}},
      {"Found x\r\nInstaller failed with exit code: 1603\r\n\r\n", false,
       base::Error("Installer failed with exit code: 1603")},
      {"  \r\n", false, base::Error("failed")},
  };
  for (const Case& c : cases) EXPECT_EQ(installFailure(c.output, c.upgrade), c.error) << c.output;
}

// The stand-ins' state folder, and what this test told them to fail.
class StandIns : public testing::Test {
 protected:
  void SetUp() override { base::removeTree(core::logPath()); }
  void TearDown() override { base::removeTree(core::logPath()); }

  void setState(const std::string& tool, const Json& state) {
    testsupport::writeText(dir.file(tool + ".json"), state.dump());
  }
  Json state(const std::string& tool) {
    return Json::parse(testsupport::readText(dir.file(tool + ".json")));
  }
  // Keeps the order of readActivity, which puts the newest entry first.
  std::vector<std::string> logged() {
    std::vector<std::string> lines;
    for (const auto& a : core::readActivity()) lines.push_back(a.action + ": " + a.detail);
    return lines;
  }

  // Must be declared before the override below, which takes its path: members are built in the
  // order of declaration.
  ScratchDir dir{"standins"};
  EnvOverride where{"TESSARUNE_STANDINS", dir.path()};
  // A test that needs a failure overrides this again in its own scope with the tool's name and
  // some text from the command.
  EnvOverride fail{"TESSARUNE_STANDIN_FAIL", ""};
};

using Bloat = StandIns;

// The packages are given in another order than the table's, so the result shows whose order wins.
TEST_F(Bloat, ListsTheTableAppsPresentInTableOrder) {
  // The lower-case microsoft.gamingapp still matches, and its row below has the table's spelling.
  // The Store and Tsr.Unknown are present too but are not in the table, so they are not listed.
  setState("powershell", {{"appxPackages",
                           {"Microsoft.WindowsStore", "microsoft.gamingapp", "MSTeams",
                            "Microsoft.BingNews", "Tsr.Unknown"}}});
  const base::Reply reply = actionBloat({});
  ASSERT_FALSE(reply.error) << reply.error.message();
  std::vector<std::string> names;
  for (const auto& app : reply.result) {
    names.push_back(app["name"].get<std::string>());
    EXPECT_TRUE(app["installed"].get<bool>());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"News", "Microsoft Teams", "Xbox app"}));
  EXPECT_EQ(base::encode(reply.result.back()),
            R"({"package":"Microsoft.GamingApp","name":"Xbox app","group":"Xbox",)"
            R"("storeId":"9MV0B5HZVK9Z","suggested":false,"note":"Needed for Game Pass PC )"
            R"(games","installed":true})");

  // Replaces the earlier state with one package that is not in the table.
  setState("powershell", {{"appxPackages", Json::array({"Microsoft.WindowsStore"})}});
  EXPECT_EQ(base::encode(actionBloat({}).result), "[]");  // none of them: a list, no error
}

TEST_F(Bloat, AFailedListingNamesPowerShellsError) {
  EnvOverride failing("TESSARUNE_STANDIN_FAIL", "powershell (Get-AppxPackage");
  const base::Reply reply = actionBloat({});
  // A null result sets a failed listing apart from a PC with none of the apps, which gives an
  // empty list.
  EXPECT_TRUE(reply.result.is_null());
  EXPECT_EQ(reply.error.message(), "couldn't list apps: Get-AppxPackage : Access is denied.");
}

// One app fails and the next must still be removed, so the answer has a row for each app and the
// call as a whole has no error.
TEST_F(Bloat, RemovesTableAppsForEveryUserAndReportsTheFirstErrorLine) {
  setState("powershell",
           {{"appxPackages", {"Microsoft.BingNews", "Microsoft.GamingApp", "Microsoft.Todos"}},
            {"provisionedPackages", {"Microsoft.BingNews", "Microsoft.Todos"}},
            {"appxRemovalErrors",
             {{"Microsoft.GamingApp",
               "error 0x80070032: AppX Deployment Remove operation on package failed."}}}});
  // Rows follow the order of the request, so Xbox comes before News although the table has them
  // the other way round. The name outside the table gets no row at all.
  const base::Reply reply = actionRemoveBloat(
      {Json::array({"Microsoft.GamingApp", "Tsr.NotInTheTable", "Microsoft.BingNews"})});
  ASSERT_FALSE(reply.error);
  // Only the first line of PowerShell's error is passed on. The 0x80070032 detail set above does
  // not appear in it.
  EXPECT_EQ(base::encode(reply.result),
            R"x([{"name":"Xbox app","ok":false,"error":"Remove-AppxPackage : Deployment failed )x"
            R"x(with HRESULT: 0x80073CFA, Removal failed. Please contact your software vendor. )x"
            R"x((Exception from HRESULT: 0x80073CFA)"},{"name":"News","ok":true}])x");
  const Json after = state("powershell");
  EXPECT_EQ(after["appxPackages"], Json({"Microsoft.GamingApp", "Microsoft.Todos"}));
  // News is gone from here too, so a new account would not get it again.
  EXPECT_EQ(after["provisionedPackages"], Json({"Microsoft.Todos"}));
  EXPECT_EQ(logged(), (std::vector<std::string>{"Removed app: News"}));
  // Only exact table names are removed.
  EXPECT_EQ(base::encode(removeBloat({"microsoft.todos"})), "[]");
}

// Calls removeAppx directly, since the action would turn this name away for not being in the
// table.
TEST_F(Bloat, ANameWithAQuoteReachesPowerShellAsOneLiteral) {
  // Tsr.O is what the name would shrink to if its quote ended the literal early. It has to survive
  // the removal.
  setState("powershell", {{"appxPackages", {"Tsr.O'Brien.Notes", "Tsr.O"}},
                          {"provisionedPackages", {"Tsr.O'Brien.Notes"}}});
  EXPECT_FALSE(removeAppx("Tsr.O'Brien.Notes"));
  const Json after = state("powershell");
  EXPECT_EQ(after["appxPackages"], Json({"Tsr.O"}));
  EXPECT_EQ(after["provisionedPackages"], Json::array());
}

// Starts each test with one package in each state that matters: Discord and Firefox not installed,
// Steam current, 7-Zip behind at 23.01 with 24.08 on offer, and one installed package the table
// does not know.
class Winget : public StandIns {
 protected:
  void SetUp() override {
    // This SetUp replaces the base one, so the history is cleared only because it is called here.
    StandIns::SetUp();
    setState("winget",
             {{"available",
               {{"Discord.Discord", "1.0.9175"},
                {"Valve.Steam", "2.10.91.91"},
                {"7zip.7zip", "24.08"},
                {"Mozilla.Firefox", "133.0"}}},
              {"installed",
               {{"Valve.Steam", "2.10.91.91"}, {"7zip.7zip", "23.01"}, {"Tsr.Elsewhere", "1.0"}}}});
  }

  // The temporary folder, where the export file goes.
  ScratchDir temp{"wingettemp"};
  // Windows looks at TMP first when asked for the temporary folder, so the export lands where the
  // test can look for leftovers.
  EnvOverride tmp{"TMP", temp.path()};
};

TEST_F(Winget, InstallablesAreMarkedFromTheExportWhichIsDeletedAfterwards) {
  const base::Reply reply = actionInstallables({});
  ASSERT_FALSE(reply.error) << reply.error.message();
  // Every row of the table comes back, installed or not, so adding an app to the table changes
  // this number.
  ASSERT_EQ(reply.result.size(), 31u);
  std::vector<std::string> installed;
  for (const auto& row : reply.result)
    if (row["installed"].get<bool>()) installed.push_back(row["id"].get<std::string>());
  // Tsr.Elsewhere is in the export but not in the table, so it adds no row.
  EXPECT_EQ(installed, (std::vector<std::string>{"Valve.Steam", "7zip.7zip"}));
  EXPECT_EQ(base::encode(reply.result[0]),
            R"({"id":"Discord.Discord","name":"Discord","group":"Gaming",)"
            R"("desc":"Voice and text chat","installed":false})");
  WIN32_FIND_DATAW found;
  HANDLE left = FindFirstFileW(base::utf16(temp.file("*")).c_str(), &found);
  std::vector<std::string> files;
  if (left != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = base::utf8(found.cFileName);
      // A search for everything also returns the two directory entries, which are not leftovers.
      if (name != "." && name != "..") files.push_back(name);
    } while (FindNextFileW(left, &found));
    FindClose(left);
  }
  // The part after << is evaluated only when the check fails, so files[0] is not read from an
  // empty list.
  EXPECT_TRUE(files.empty()) << files[0];
}

// The cases run in order against one shared state, which is read at the end to see what was really
// installed.
TEST_F(Winget, InstallAndUpgradeAnswersAsWingetDoes) {
  EnvOverride failing("TESSARUNE_STANDIN_FAIL", "winget install --id Mozilla.Firefox");
  struct Case {
    const char* id;
    bool upgrade;
    const char* error;
  } cases[] = {
      {"Discord.Discord", false, ""},
      {"Valve.Steam", false, ""},  // already installed and current: fine
      {"Valve.Steam", true, "already up to date"},
      {"7zip.7zip", true, ""},
      {"Mozilla.Firefox", false, "Installer failed with exit code: 1603"},
      {"GOG.Galaxy", false, "No package found matching input criteria."},
      {"Tsr.NotInTheTable", false, "unknown app"},
  };
  // GOG.Galaxy passes the table check but is not among the packages on offer, so its message is
  // winget's own. Tsr.NotInTheTable is turned away by the table.
  for (const Case& c : cases) {
    const base::Reply reply = actionInstallApp({c.id, c.upgrade});
    EXPECT_EQ(reply.error.message(), c.error) << c.id;
    EXPECT_TRUE(reply.result.is_null());
  }
  const Json installed = state("winget")["installed"];
  EXPECT_EQ(installed["Discord.Discord"], "1.0.9175");
  // Moved up from 23.01, so the upgrade really ran.
  EXPECT_EQ(installed["7zip.7zip"], "24.08");
  EXPECT_FALSE(installed.contains("Mozilla.Firefox"));
  // Newest first. Steam was already current and the other cases failed, so none of them leaves a
  // line.
  EXPECT_EQ(logged(), (std::vector<std::string>{"Updated app: 7-Zip", "Installed app: Discord"}));
}

// Moves App Installer's package folder aside for the life of the object, as on a PC without it.
class WithoutAppInstaller {
 public:
  // The folder is looked up once, before the move. Afterwards it could no longer be found, and the
  // destructor needs the name.
  WithoutAppInstaller() : folder_(base::dirOf(appInstallerWinget().value)) {
    moved_ = !folder_.empty() &&
             MoveFileW(base::utf16(folder_).c_str(), base::utf16(folder_ + ".aside").c_str());
  }
  // Renames back only what was renamed, so the tests that follow find the package again.
  ~WithoutAppInstaller() {
    if (moved_) MoveFileW(base::utf16(folder_ + ".aside").c_str(), base::utf16(folder_).c_str());
  }
  // Lets a test stop when the rename failed, since the package would still be there and the checks
  // would mean nothing.
  bool moved() const { return moved_; }

 private:
  std::string folder_;
  bool moved_ = false;
};

// Versions are compared number by number: 1.22 is newer than 1.9, although as text "1.9" would
// sort last. The 9.0 names would win on version alone, so each has to be thrown out for its own
// defect.
TEST(WingetPath, TheNewestAppInstallerPackageFolderOnly) {
  EXPECT_EQ(newestAppInstallerFolder({
                "Microsoft.DesktopAppInstaller_1.21.3482.0_x64__8wekyb3d8bbwe",
                "Microsoft.DesktopAppInstaller_1.22.10661.0_x64__8wekyb3d8bbwe",
                "Microsoft.DesktopAppInstaller_1.9.25200.0_x64__8wekyb3d8bbwe",
                "Microsoft.DesktopAppInstaller_9.0.0.0_x86__8wekyb3d8bbwe",  // 32-bit
                "Microsoft.DesktopAppInstaller_9.0.0.0_x64__0000000000000",  // another publisher
                "Microsoft.DesktopAppInstaller_9.0.0_x64__8wekyb3d8bbwe",    // not a version
                "Microsoft.DesktopAppInstaller_9.0.0.x_x64__8wekyb3d8bbwe",
                "Evil.DesktopAppInstaller_9.0.0.0_x64__8wekyb3d8bbwe",
            }),
            "Microsoft.DesktopAppInstaller_1.22.10661.0_x64__8wekyb3d8bbwe");
  EXPECT_EQ(newestAppInstallerFolder({"WindowsApps", ""}), "");
}

TEST_F(Winget, RunsOnlyFromAppInstallersFolderNeverFromOnesTheUserCanWrite) {
  // Remembered before anything is planted, as the one path that must keep coming back.
  const std::string standIn = appInstallerWinget().value;
  ASSERT_NE(standIn.find("\\WindowsApps\\Microsoft.DesktopAppInstaller_"), std::string::npos)
      << standIn;
  EXPECT_EQ(wingetPath().value, standIn);

  // Copies an ordinary program could plant: the user's alias folder and a folder on PATH.
  const std::string alias = base::getEnv("LOCALAPPDATA") + "\\Microsoft\\WindowsApps\\winget.exe";
  base::makeDirs(base::dirOf(alias));
  ASSERT_TRUE(CopyFileW(base::utf16(standIn).c_str(), base::utf16(alias).c_str(), FALSE));
  ScratchDir onPath("planted");
  ASSERT_TRUE(CopyFileW(base::utf16(standIn).c_str(),
                        base::utf16(onPath.file("winget.exe")).c_str(), FALSE));
  // The planted folder is put in front, where an ordinary search of PATH would find it first.
  EnvOverride path("PATH", onPath.path() + ";" + base::getEnv("PATH"));
  EXPECT_EQ(wingetPath().value, standIn);

  {
    // The planted copies are still there while the real package is away, so falling back to either
    // of them would show as a missing error.
    WithoutAppInstaller gone;
    ASSERT_TRUE(gone.moved());
    const std::string advice =
        "winget isn't installed. Install \"App Installer\" from the Microsoft Store, then try "
        "again";
    EXPECT_EQ(actionInstallables({}).error.message(), advice);
    EXPECT_EQ(actionInstallApp({"Discord.Discord", false}).error.message(), advice);
    // The table is checked before winget is looked for, so an unknown app gets the same answer
    // with or without it.
    EXPECT_EQ(actionInstallApp({"Tsr.NotInTheTable", false}).error.message(), "unknown app");
    EXPECT_FALSE(state("winget")["installed"].contains("Discord.Discord"));
  }
  // The package folder is back once the block ends, and the same request now succeeds.
  EXPECT_FALSE(actionInstallApp({"Discord.Discord", false}).error);
  base::removeTree(base::getEnv("LOCALAPPDATA") + "\\Microsoft");
}

}  // namespace
}  // namespace maint
