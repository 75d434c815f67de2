// The game watcher and the guard against real processes: sleeper copies standing in for a
// game, a chat app, its updater, a launcher and a background helper. The watcher runs with a
// short poll interval given as a parameter.
#include "boost/watch.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "base/files.h"
#include "base/folders.h"
#include "boost/run.h"
#include "boost/session.h"
#include "boost/apps.h"
#include "core/settings.h"
#include "tests/boost/boost_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/sleepers.h"

namespace boost {
namespace {

using boosttest::listOf;
using testsupport::Sleeper;

class Watch : public boosttest::BoostTest {
 protected:
  void TearDown() override {
    core::updateSettings([](core::appSettings& s) { s.autoBoost = false; });
    setKeepOpen({});
    setBoostEventSink(nullptr);
    BoostTest::TearDown();
  }
};

std::string steamGameFolder() {
  return testsupport::programFilesFolder() +
         "\\Steam\\steamapps\\common\\Counter-Strike Global Offensive\\game\\bin\\win64";
}

// Waits up to 20 s for the condition on the session.
// The profile's own folders, where the guard looks for apps' install folders (the variables a
// user may set decide nothing there).
std::string localAppData() {
  return base::knownFolder(FOLDERID_LocalAppData).value;
}
std::string roamingAppData() {
  return base::knownFolder(FOLDERID_RoamingAppData).value;
}

template <class Check>
bool waitForSession(Check check) {
  for (int i = 0; i < 400; ++i) {
    if (check(boostStatus().session)) return true;
    Sleep(50);
  }
  return false;
}

TEST_F(Watch, GuardClosesReturningAppsTheirUpdatersAndHelpersButSparesGames) {
  const std::string local = localAppData();
  const std::string steam = testsupport::programFilesFolder() + "\\Steam";
  ASSERT_FALSE(setKeepOpen({"spotify.exe"}));
  {
    Sleeper discord(local + "\\Discord\\app-1.0.9", "Discord.exe");
    Sleeper launcher(steam, "steam.exe");
    ASSERT_TRUE(runBoost(false, "").ok());
    EXPECT_EQ(discord.exitCode(), 0);
    EXPECT_EQ(launcher.exitCode(), 0);
  }
  const int blockedBefore = boostStatus().session.blocked;
  Sleeper discord(local + "\\Discord\\app-1.0.9", "Discord.exe");
  Sleeper discordToo(local + "\\Discord\\app-1.0.9", "Discord.exe");
  Sleeper updater(local + "\\Discord", "Update.exe");
  Sleeper helper(testsupport::programFilesFolder() + "\\Common Files\\Adobe\\ARM\\1.0",
                 "AdobeARM.exe");
  Sleeper launcher(steam, "steam.exe");
  Sleeper kept(roamingAppData() + "\\Spotify", "Spotify.exe");
  Sleeper other(local + "\\Notes", "Notes.exe");
  // A folder whose name only begins like the closed app's folder is another app's.
  Sleeper cousin(local + "\\DiscordCanary", "CanaryHelper.exe");

  EXPECT_EQ(guardOnce(), 4);
  for (const Sleeper* closed : {&discord, &discordToo, &updater, &helper})
    EXPECT_EQ(closed->exitCode(), 0) << closed->path();
  for (const Sleeper* spared : {&launcher, &kept, &other, &cousin})
    EXPECT_TRUE(spared->running()) << spared->path();
  const boostSession s = boostStatus().session;
  EXPECT_EQ(s.blocked, blockedBefore + 4);
  const auto apps = listOf(s.apps);
  EXPECT_TRUE(std::is_sorted(apps.begin(), apps.end()));
  EXPECT_EQ(std::count(apps.begin(), apps.end(), "Discord"), 1);
  EXPECT_EQ(std::count(apps.begin(), apps.end(), "Adobe updater"), 1);
  EXPECT_EQ(std::count(apps.begin(), apps.end(), "Update"), 1);

  // After the restore the apps may run again.
  ASSERT_TRUE(endBoost().ok());
  Sleeper back(local + "\\Discord\\app-1.0.9", "Discord.exe");
  EXPECT_EQ(guardOnce(), 0);
  EXPECT_TRUE(back.running());
}

// An app closed from a folder many apps share (an installer in Temp, an exe right in AppData,
// a Store app) must not make the guard close everything else started there.
TEST_F(Watch, GuardNeverClosesAppsForSharingAFolderWithAClosedOne) {
  const std::string temp = localAppData() + "\\Temp";
  const std::string roaming = roamingAppData();
  const std::string store = testsupport::programFilesFolder() + "\\WindowsApps";
  {
    Sleeper installer(temp, "setup-chat.exe");
    Sleeper loose(roaming, "tray-tool.exe");
    Sleeper storeApp(store + "\\Notes_1.0_x64__8wekyb\\app", "Notes.exe");
    ASSERT_TRUE(runBoost(false, "").ok());
    EXPECT_EQ(storeApp.exitCode(), 0);
  }
  EXPECT_EQ(listOf(boostStatus().session.dirs),
            std::vector<std::string>{store + "\\Notes_1.0_x64__8wekyb"});
  Sleeper otherInstaller(temp, "setup-editor.exe");
  Sleeper otherLoose(roaming, "clock.exe");
  Sleeper otherStoreApp(store + "\\Paint_2.0_x64__8wekyb", "Paint.exe");
  Sleeper notesHelper(store + "\\Notes_1.0_x64__8wekyb\\sync", "NotesSync.exe");
  EXPECT_EQ(guardOnce(), 1);
  EXPECT_EQ(notesHelper.exitCode(), 0);
  for (const Sleeper* spared : {&otherInstaller, &otherLoose, &otherStoreApp})
    EXPECT_TRUE(spared->running()) << spared->path();
}

// A helper the session only paused is woken by the restore, never closed by the guard.
TEST_F(Watch, GuardLeavesPausedHelpersToTheRestore) {
  boostSession saved = newSession("2026-12-15T14:00:00Z", false, "");
  saved.mode = "pause";
  testsupport::writeText(sessionPath(), base::encodeFile(base::Json(saved)));
  loadSession();
  Sleeper widgets(localAppData() + "\\Widgets", "Widgets.exe");
  ASSERT_TRUE(runBoost(false, "").ok());
  EXPECT_GE(boosttest::suspendCount(widgets.pid()), 1);
  EXPECT_EQ(guardOnce(), 0);
  EXPECT_TRUE(widgets.running());
  ASSERT_TRUE(endBoost().ok());
  EXPECT_EQ(boosttest::suspendCount(widgets.pid()), 0);
}

TEST_F(Watch, AutomaticBoostEndsOnlyAtTheSecondPollWithoutTheGame) {
  core::updateSettings([](core::appSettings& s) { s.autoBoost = true; });
  int misses = 0;
  auto game = std::make_unique<Sleeper>(steamGameFolder(), "cs2.exe");
  watchOnce(misses);
  boostSession s = boostStatus().session;
  ASSERT_TRUE(s.active);
  EXPECT_TRUE(s.Auto);
  EXPECT_EQ(s.game, "Counter-Strike 2");
  EXPECT_TRUE(game->running()) << "the game itself is spared";

  game.reset();
  watchOnce(misses);
  EXPECT_EQ(misses, 1);
  game = std::make_unique<Sleeper>(steamGameFolder(), "cs2.exe");
  watchOnce(misses);
  EXPECT_EQ(misses, 0);
  game.reset();
  watchOnce(misses);
  EXPECT_TRUE(boostStatus().session.active);
  // Switching automatic boosting off skips polls without touching the count.
  core::updateSettings([](core::appSettings& s) { s.autoBoost = false; });
  watchOnce(misses);
  EXPECT_EQ(misses, 1);
  core::updateSettings([](core::appSettings& s) { s.autoBoost = true; });
  watchOnce(misses);
  EXPECT_EQ(misses, 0);
  EXPECT_FALSE(boostStatus().session.active);
}

TEST_F(Watch, WatcherBoostsWhenAGameStartsEndsAfterItClosedAndTellsThePage) {
  std::mutex lock;
  std::vector<std::string> events;
  setBoostEventSink([&](const std::string& script) {
    std::lock_guard guard(lock);
    events.push_back(script);
  });
  core::updateSettings([](core::appSettings& s) { s.autoBoost = true; });
  std::jthread watcher(
      [](std::stop_token stop) { watchGames(stop, std::chrono::milliseconds(200)); });
  {
    Sleeper game(steamGameFolder(), "cs2.exe");
    ASSERT_TRUE(waitForSession([](const boostSession& s) { return s.active; }));
    EXPECT_EQ(boostStatus().session.game, "Counter-Strike 2");
  }
  ASSERT_TRUE(waitForSession([](const boostSession& s) { return !s.active; }));
  watcher.request_stop();
  watcher.join();
  std::lock_guard guard(lock);
  ASSERT_EQ(events.size(), 2u);
  const std::string prefix = "window.__boostEvent && window.__boostEvent(";
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(events[i].starts_with(prefix)) << events[i];
    auto event =
        base::decode(events[i].substr(prefix.size(), events[i].size() - prefix.size() - 1));
    ASSERT_TRUE(event.ok()) << events[i];
    EXPECT_EQ(event.value["what"], i == 0 ? "started" : "ended");
    EXPECT_EQ(event.value["report"]["session"]["game"], "Counter-Strike 2");
    EXPECT_EQ(event.value["report"]["session"]["active"], true);
  }
}

TEST_F(Watch, AUserStartedBoostIsNeverEndedByTheWatcher) {
  core::updateSettings([](core::appSettings& s) { s.autoBoost = true; });
  ASSERT_TRUE(runBoost(false, "").ok());
  int misses = 0;
  {
    Sleeper game(steamGameFolder(), "cs2.exe");
    watchOnce(misses);
  }
  for (int i = 0; i < 3; ++i) watchOnce(misses);
  EXPECT_EQ(misses, 0);
  const boostSession s = boostStatus().session;
  EXPECT_TRUE(s.active);
  EXPECT_FALSE(s.Auto);
}

}  // namespace
}  // namespace boost
