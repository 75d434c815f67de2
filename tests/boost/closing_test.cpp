// Closing helpers and choosing a boost's targets, against real processes: sleeper copies
// standing in for background helpers, a game, its anti-cheat and chat apps.
#include "boost/closing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/files.h"
#include "boost/apps.h"
#include "system/procs.h"
#include "tests/support/sleepers.h"

namespace boost {
namespace {

using testsupport::Sleeper;

const boostTarget* findTarget(const std::vector<boostTarget>& targets, uint32_t pid) {
  auto it = std::find_if(targets.begin(), targets.end(),
                         [&](const boostTarget& t) { return t.pid == pid; });
  return it == targets.end() ? nullptr : &*it;
}

TEST(Closing, KillUnneededClosesLabelledHelpersOnly) {
  const std::string common = testsupport::programFilesFolder() + "\\Common Files";
  Sleeper arm(common + "\\Adobe\\ARM\\1.0", "AdobeARM.exe");
  Sleeper wsappx(testsupport::windowsFolder() + "\\System32", "wsappx.exe");
  Sleeper clickToRun(common + "\\microsoft shared\\ClickToRun", "OfficeClickToRun.exe");
  Sleeper gameBar(base::getEnv("LOCALAPPDATA") + "\\Packages\\GameBar", "GameBar.exe");
  Sleeper discord(base::getEnv("LOCALAPPDATA") + "\\Discord", "Discord.exe");
  ASSERT_FALSE(setKeepOpen({"gamebar.exe"}));

  const killReport report = killUnneededProcesses();
  setKeepOpen({});
  EXPECT_EQ(report.closed, std::vector<std::string>{"Adobe updater"});
  EXPECT_EQ(report.count, 1);
  EXPECT_EQ(arm.exitCode(), 0);
  // Helpers with an empty label are never closed by name; kept helpers and apps stay too.
  EXPECT_TRUE(wsappx.running());
  EXPECT_TRUE(clickToRun.running());
  EXPECT_TRUE(gameBar.running());
  EXPECT_TRUE(discord.running());
  EXPECT_EQ(base::encode(base::Json(report)), R"({"closed":["Adobe updater"],"count":1})");
}

TEST(Closing, TerminatesOnlyAProcessWhoseImageIsStillTheOneChosen) {
  Sleeper app(base::getEnv("LOCALAPPDATA") + "\\Reused", "TsrReused.exe");
  // The process id now belongs to another program than the one that was checked.
  EXPECT_FALSE(sys::terminate(app.pid(), "somethingelse.exe"));
  EXPECT_FALSE(sys::terminate(app.pid(), ""));
  EXPECT_TRUE(app.running());
  EXPECT_TRUE(sys::terminate(app.pid(), "tsrreused.exe"));
  EXPECT_EQ(app.exitCode(), 0);
}

TEST(Closing, BoostTargetsSpareGamesWhenAskedAndPickHelpersByName) {
  const std::string steamGame =
      testsupport::programFilesFolder() +
      "\\Steam\\steamapps\\common\\Counter-Strike Global Offensive\\game\\bin\\win64";
  Sleeper game(steamGame, "cs2.exe");
  Sleeper antiCheat(testsupport::programFilesFolder() + "\\EasyAntiCheat_EOS",
                    "EasyAntiCheat_EOS.exe");
  Sleeper widgets(
      testsupport::windowsFolder() + "\\SystemApps\\MicrosoftWindows.Client.WebExperience",
      "Widgets.exe");
  Sleeper discord(base::getEnv("LOCALAPPDATA") + "\\Discord\\app-1.0.9", "Discord.exe");
  Sleeper notepad(testsupport::windowsFolder() + "\\System32", "tsr-notes.exe");

  const auto all = boostTargetsFor({}, false);
  for (uint32_t pid : {game.pid(), antiCheat.pid(), widgets.pid(), discord.pid()})
    EXPECT_NE(findTarget(all, pid), nullptr) << pid;
  EXPECT_EQ(findTarget(all, notepad.pid()), nullptr);
  const boostTarget* helper = findTarget(all, widgets.pid());
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(
      base::encode(base::Json(*helper)),
      base::encode(base::Json{
          {"pid", widgets.pid()}, {"base", "widgets.exe"}, {"label", "Widgets"}, {"full", ""}}));
  const boostTarget* chat = findTarget(all, discord.pid());
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->label, "Discord");
  EXPECT_EQ(chat->full, discord.path());

  const auto spared = boostTargetsFor({"discord.exe"}, true);
  for (uint32_t pid : {game.pid(), antiCheat.pid(), discord.pid()})
    EXPECT_EQ(findTarget(spared, pid), nullptr) << pid;
  EXPECT_NE(findTarget(spared, widgets.pid()), nullptr);
}

}  // namespace
}  // namespace boost
