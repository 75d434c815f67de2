// "Close background apps" and the keep-open list against real processes: sleeper copies
// standing in for Steam, Discord and other apps, started from the folders they live in.
#include "boost/apps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/datadir.h"
#include "core/settings.h"
#include "base/files.h"
#include "boost/actions.h"
#include "system/procs.h"
#include "tests/support/fixtures.h"
#include "tests/support/sleepers.h"

namespace boost {
namespace {

using testsupport::Sleeper;

std::string steamFolder() {
  return testsupport::programFilesFolder() + "\\Steam";
}
std::string discordFolder() {
  return base::getEnv("LOCALAPPDATA") + "\\Discord\\app-1.0.9";
}

const appGroup* findGroup(const std::vector<appGroup>& groups, const std::string& name) {
  auto it =
      std::find_if(groups.begin(), groups.end(), [&](const appGroup& g) { return g.name == name; });
  return it == groups.end() ? nullptr : &*it;
}

size_t indexOf(const std::vector<appGroup>& groups, const std::string& name) {
  return static_cast<size_t>(findGroup(groups, name) - groups.data());
}

TEST(Apps, GroupsSteamProcessesAndOrdersByProcessesThenMemory) {
  Sleeper steam(steamFolder(), "steam.exe");
  Sleeper helper1(steamFolder() + "\\bin\\cef\\cef.win7x64", "steamwebhelper.exe");
  Sleeper helper2(steamFolder() + "\\bin\\cef\\cef.win7x64", "steamwebhelper.exe");
  Sleeper discord(discordFolder(), "Discord.exe", 96);
  Sleeper small(testsupport::programFilesFolder() + "\\Tiny Tools", "TinyTray.exe");
  Sleeper system(testsupport::windowsFolder() + "\\System32", "tsr-system-app.exe");

  const auto groups = listBackgroundApps();
  const appGroup* steamGroup = findGroup(groups, "Steam");
  ASSERT_NE(steamGroup, nullptr);
  // The group is named after the process the snapshot yields first.
  const auto rows = sys::snapshotProcs();
  const auto first = std::find_if(rows.begin(), rows.end(), [&](const procRow& r) {
    return r.pid == steam.pid() || r.pid == helper1.pid() || r.pid == helper2.pid();
  });
  ASSERT_NE(first, rows.end());
  EXPECT_EQ(steamGroup->exe, first->name);
  EXPECT_EQ(steamGroup->processes, 3);
  EXPECT_EQ(steamGroup->kind, "launcher");
  EXPECT_GT(steamGroup->memory, 0u);

  const appGroup* discordGroup = findGroup(groups, "Discord");
  ASSERT_NE(discordGroup, nullptr);
  EXPECT_EQ(discordGroup->exe, "discord.exe");
  EXPECT_EQ(discordGroup->kind, "chat");
  EXPECT_GE(discordGroup->memory, 96u << 20);
  const appGroup* tiny = findGroup(groups, "TinyTray");
  ASSERT_NE(tiny, nullptr);
  EXPECT_EQ(tiny->kind, "other");
  EXPECT_LT(indexOf(groups, "Steam"), indexOf(groups, "Discord"));
  EXPECT_LT(indexOf(groups, "Discord"), indexOf(groups, "TinyTray"));

  // Neither the system folders nor this test program itself are background apps.
  EXPECT_EQ(findGroup(groups, "tsr-system-app"), nullptr);
  EXPECT_EQ(findGroup(groups, "boost_tests"), nullptr);
}

TEST(Apps, CloseAppsClosesEveryProcessOfTheChosenAppOnly) {
  Sleeper discord1(discordFolder(), "Discord.exe");
  // Holding memory of its own, so closing it gives back far more than the machine's other
  // programs take or give meanwhile.
  Sleeper discord2(discordFolder(), "Discord.exe", 1024);
  Sleeper inSystem(testsupport::windowsFolder() + "\\System32", "discord.exe");
  Sleeper steam(steamFolder(), "steam.exe");

  const closeReport report = closeApps({"Discord", "discord", "Nothing Like It"});
  EXPECT_EQ(report.closed, std::vector<std::string>{"Discord"});
  EXPECT_TRUE(report.failed.empty());
  EXPECT_EQ(discord1.exitCode(), 0);
  EXPECT_EQ(discord2.exitCode(), 0);
  EXPECT_TRUE(inSystem.running());
  EXPECT_TRUE(steam.running());
  // Counted after the wait, the two closed processes are gone.
  EXPECT_LE(report.processesAfter, report.processesBefore - 2);
  EXPECT_GT(report.ramFreed, 0);
}

TEST(Apps, CloseAppsWithNamesThatMatchNothingAnswersEmptyLists) {
  Sleeper steam(steamFolder(), "steam.exe");
  const base::Reply reply = actionCloseApps({base::Json::array({"Nothing Like It"})});
  ASSERT_FALSE(reply.error);
  EXPECT_EQ(reply.result["closed"], base::Json::array());
  EXPECT_EQ(reply.result["failed"], base::Json::array());
  EXPECT_GT(reply.result["processesBefore"].get<int>(), 0);
  EXPECT_GT(reply.result["processesAfter"].get<int>(), 0);
  EXPECT_TRUE(steam.running());
}

TEST(Apps, ProcessesInTheSystemFoldersAreNeverListedOrClosed) {
  Sleeper widgets(
      testsupport::windowsFolder() + "\\SystemApps\\MicrosoftWindows.Client.WebExperience",
      "Widgets.exe");
  EXPECT_EQ(findGroup(listBackgroundApps(), "Widgets"), nullptr);
  const closeReport report = closeApps({"Widgets"});
  EXPECT_TRUE(report.closed.empty());
  EXPECT_TRUE(widgets.running());
}

class KeepOpen : public testing::Test {
 protected:
  void TearDown() override { setKeepOpen({}); }
};

TEST_F(KeepOpen, StoresTrimmedLowerCasedUniqueNames) {
  const base::Reply reply =
      actionSetKeepOpen({base::Json::array({" Discord.EXE ", "discord.exe", ""})});
  ASSERT_FALSE(reply.error);
  EXPECT_TRUE(reply.result.is_null());
  EXPECT_EQ(core::settingsSnapshot().keepOpen, std::vector<std::string>{"discord.exe"});
  auto saved = base::decode(testsupport::readText(core::settingsPath()));
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved.value["keepOpen"], base::Json::array({"discord.exe"}));

  ASSERT_FALSE(actionSetKeepOpen({base::Json::array()}).error);
  EXPECT_EQ(core::settingsSnapshot().keepOpen, std::vector<std::string>{});
}

TEST_F(KeepOpen, WrongArgumentsAnswerTheDecoderError) {
  EXPECT_EQ(actionSetKeepOpen({}).error.message(), "expected 1 arguments, got 0");
  EXPECT_TRUE(actionSetKeepOpen({base::Json("discord.exe")}).error);
}

TEST_F(KeepOpen, ClosableAppsListsKeptAppsFirstIncludingOnesNotRunning) {
  Sleeper discord(discordFolder(), "Discord.exe");
  Sleeper medal(base::getEnv("LOCALAPPDATA") + "\\Medal", "Medal.exe");
  ASSERT_FALSE(setKeepOpen({"Discord.exe", "spotify.exe"}));

  const auto rows = closableApps();
  auto find = [&](const std::string& exe) {
    return std::find_if(rows.begin(), rows.end(), [&](const closable& c) { return c.exe == exe; });
  };
  ASSERT_GE(rows.size(), 3u);
  ASSERT_NE(find("spotify.exe"), rows.end());
  EXPECT_EQ(base::encode(base::Json(*find("spotify.exe"))),
            R"({"exe":"spotify.exe","name":"Spotify","keep":true,"running":false,"processes":0})");
  EXPECT_EQ(base::encode(base::Json(*find("discord.exe"))),
            R"({"exe":"discord.exe","name":"Discord","keep":true,"running":true,"processes":1})");
  ASSERT_NE(find("medal.exe"), rows.end());
  EXPECT_FALSE(find("medal.exe")->keep);
  EXPECT_LT(find("spotify.exe"), find("medal.exe"));
  EXPECT_EQ(find("boost_tests.exe"), rows.end());
}

}  // namespace
}  // namespace boost
