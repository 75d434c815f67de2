// A boost and its restore against real services (the service stand-in under the names of
// Windows services) and real processes (sleeper copies standing in for chat and music apps).
#include "boost/run.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "base/files.h"
#include "base/folders.h"
#include "base/handle.h"
#include "base/utf.h"
#include "base/text.h"
#include "system/ntdll.h"
#include "boost/services.h"
#include "core/activity.h"
#include "tests/boost/boost_fixture.h"
#include "tests/support/services.h"
#include "tests/support/fixtures.h"
#include "tests/support/sleepers.h"

namespace boost {
namespace {

using boosttest::listOf;
using testsupport::serviceState;
using testsupport::Sleeper;
using testsupport::TestService;

class Run : public boosttest::BoostTest {};

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

int countFold(const std::vector<std::string>& list, const std::string& item) {
  return static_cast<int>(std::count_if(
      list.begin(), list.end(), [&](const std::string& s) { return base::equalFold(s, item); }));
}

TEST_F(Run, BoostStopsServicesClosesAppsOnceAndRestoreStartsTheServicesAgain) {
  TestService errors("WerSvc");
  TestService fax("Fax", "--fail-restart");
  // The services of the table a boost stops (nothing noticeable needs them), in table order,
  // that run now; the prefix holds a few more of them than this test makes.
  ASSERT_TRUE(testsupport::ensureRunning("MessagingService_1a2b3"));
  std::vector<std::string> expected;
  for (const char* name :
       {"DiagTrack", "WerSvc", "MapsBroker", "Fax", "MessagingService", "MessagingService_1a2b3"})
    if (serviceState(name) == SERVICE_RUNNING) expected.push_back(name);

  // The apps sit in the profile's own folders; the variables a user may set point elsewhere
  // and decide nothing about which folders the guard keeps closed.
  const std::string local = base::knownFolder(FOLDERID_LocalAppData).value;
  const std::string roaming = base::knownFolder(FOLDERID_RoamingAppData).value;
  testsupport::EnvOverride localVariable("LOCALAPPDATA", "C:\\");
  testsupport::EnvOverride programFiles("ProgramFiles", "C:\\");
  Sleeper discord(local + "\\Discord\\app-1.0.9", "Discord.exe");
  Sleeper discordToo(local + "\\DISCORD\\app-1.0.10", "Discord.exe");
  Sleeper spotify(roaming + "\\Spotify", "Spotify.exe");

  auto run = runBoost(false, "");
  ASSERT_TRUE(run.ok());
  const boostReport& r = run.value;
  const boostSession& s = r.session;
  EXPECT_TRUE(s.active);
  EXPECT_FALSE(s.Auto);
  EXPECT_EQ(s.mode, "close");
  std::vector<std::string> stopped;
  for (const std::string& name : listOf(s.services))
    if (std::find(expected.begin(), expected.end(), name) != expected.end())
      stopped.push_back(name);
  EXPECT_EQ(stopped, expected);
  EXPECT_EQ(r.services, static_cast<int>(listOf(s.services).size()));
  EXPECT_EQ(serviceState("WerSvc"), static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(serviceState("MessagingService_1a2b3"), static_cast<DWORD>(SERVICE_STOPPED));
  const auto labels = listOf(s.svcNames);
  EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end()));
  EXPECT_TRUE(contains(labels, "Windows Error Reporting"));
  EXPECT_TRUE(contains(labels, "Fax"));
  EXPECT_TRUE(contains(labels, "Messaging (user service)"));

  EXPECT_EQ(discord.exitCode(), 0);
  EXPECT_EQ(discordToo.exitCode(), 0);
  EXPECT_EQ(spotify.exitCode(), 0);
  for (const auto* list : {&s.apps, &s.closed}) {
    EXPECT_EQ(std::count(list->value().begin(), list->value().end(), "Discord"), 1);
    EXPECT_TRUE(contains(list->value(), "Spotify"));
  }
  EXPECT_TRUE(std::is_sorted(s.apps->begin(), s.apps->end()));
  EXPECT_EQ(r.apps, static_cast<int>(s.apps->size()));
  EXPECT_EQ(countFold(listOf(s.names), "discord.exe"), 1);
  EXPECT_EQ(countFold(listOf(s.dirs), local + "\\Discord"), 1);
  EXPECT_TRUE(contains(listOf(s.dirs), roaming + "\\Spotify"));

  // The file holds the session as it is in memory.
  auto saved = base::readFile(sessionPath());
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved.value, base::encodeFile(base::Json(boostStatus().session)));
  const auto log = core::readActivity();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0].action, "Boost");
  EXPECT_TRUE(log[0].detail.starts_with(
      base::strf("%d services stopped, %d apps closed. Closed: ", r.services, r.apps)))
      << log[0].detail;

  // A second boost continues the session: nothing it stopped is listed twice.
  auto second = runBoost(true, "Fortnite");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value.session.started, s.started);
  EXPECT_FALSE(second.value.session.Auto);
  EXPECT_EQ(second.value.session.game, "");
  EXPECT_EQ(second.value.session.services, s.services);
  EXPECT_EQ(second.value.services, 0);

  // A service started meanwhile answers "already running", which counts as started.
  ASSERT_TRUE(testsupport::ensureRunning("WerSvc"));
  auto end = endBoost();
  ASSERT_TRUE(end.ok());
  EXPECT_TRUE(end.value.session.active);
  const auto started = listOf(end.value.started);
  EXPECT_TRUE(contains(started, "WerSvc"));
  EXPECT_TRUE(contains(end.value.failed, "Fax"));
  EXPECT_FALSE(contains(started, "Fax"));
  EXPECT_EQ(end.value.services, static_cast<int>(started.size()));
  EXPECT_EQ(started.size() + end.value.failed.size(), listOf(s.services).size());
  EXPECT_EQ(serviceState("MessagingService_1a2b3"), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_NE(serviceState("Fax"), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_FALSE(base::pathExists(sessionPath()));
  EXPECT_FALSE(boostStatus().session.active);
  EXPECT_EQ(core::readActivity()[0].detail,
            base::strf("Restored: 0 apps woken, %d services started", end.value.services));

  auto none = endBoost();
  EXPECT_EQ(none.error.message(), "there's no boost to undo");
  EXPECT_FALSE(base::pathExists(sessionPath()));
}

// WerSvc needs PcaSvc, so PcaSvc is asked only once WerSvc has stopped, after Fax, which needs
// neither: the session still lists them in table order.
TEST_F(Run, ServicesStoppedTogetherAreRecordedInTableOrder) {
  TestService compat("PcaSvc");
  TestService errors("WerSvc", "--stop-ms 1000", {"PcaSvc"});
  TestService fax("Fax");
  auto run = runBoost(false, "");
  ASSERT_TRUE(run.ok());
  std::vector<std::string> recorded;
  for (const std::string& name : listOf(run.value.session.services))
    if (name == "WerSvc" || name == "PcaSvc" || name == "Fax") recorded.push_back(name);
  EXPECT_EQ(recorded, (std::vector<std::string>{"WerSvc", "PcaSvc", "Fax"}));
  EXPECT_EQ(testsupport::readText(sessionPath()),
            base::encodeFile(base::Json(boostStatus().session)));
  for (const char* name : {"WerSvc", "PcaSvc", "Fax"})
    EXPECT_EQ(serviceState(name), static_cast<DWORD>(SERVICE_STOPPED)) << name;
  ASSERT_TRUE(endBoost().ok());
}

// Asked to stop, the service takes longer than the boost waits: it is still the session's, and
// the restore waits for the stop to end before starting it again.
TEST_F(Run, AServiceStillStoppingAfterTheWaitIsStartedAgain) {
  TestService remote("RemoteRegistry", "--stop-ms 12000");
  auto run = runBoost(false, "");
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(serviceState("RemoteRegistry"), static_cast<DWORD>(SERVICE_STOP_PENDING));
  EXPECT_TRUE(contains(listOf(run.value.session.services), "RemoteRegistry"));
  EXPECT_TRUE(contains(listOf(run.value.session.svcNames), "Remote Registry"));

  auto end = endBoost();
  ASSERT_TRUE(end.ok());
  EXPECT_TRUE(contains(listOf(end.value.started), "RemoteRegistry"));
  EXPECT_EQ(testsupport::waitForState("RemoteRegistry", SERVICE_RUNNING),
            static_cast<DWORD>(SERVICE_RUNNING));
}

// Without the service manager nothing can be started: the restore says so and keeps the
// session, so that the next restore starts the services.
TEST_F(Run, ARestoreThatCannotReachTheServiceManagerKeepsTheSession) {
  TestService errors("WerSvc");
  ASSERT_TRUE(runBoost(false, "").ok());
  ASSERT_EQ(serviceState("WerSvc"), static_cast<DWORD>(SERVICE_STOPPED));
  const std::string saved = testsupport::readText(sessionPath());

  refuseServiceManagerForTests(ERROR_ACCESS_DENIED);
  auto refused = endBoost();
  refuseServiceManagerForTests(0);
  EXPECT_TRUE(refused.error);
  EXPECT_TRUE(boostStatus().session.active);
  EXPECT_EQ(testsupport::readText(sessionPath()), saved);
  EXPECT_EQ(serviceState("WerSvc"), static_cast<DWORD>(SERVICE_STOPPED));

  auto end = endBoost();
  ASSERT_TRUE(end.ok()) << end.error.message();
  EXPECT_TRUE(contains(listOf(end.value.started), "WerSvc"));
  EXPECT_EQ(testsupport::waitForState("WerSvc", SERVICE_RUNNING),
            static_cast<DWORD>(SERVICE_RUNNING));
}

TEST_F(Run, ReportAndSessionKeepTheirJsonForm) {
  const boostSession cleared;
  EXPECT_EQ(base::encode(base::Json(cleared)),
            R"({"active":false,"started":"","auto":false,"services":null,"svcNames":null,)"
            R"("paused":null,"closed":null,"apps":null,"mode":"","blocked":0,"names":null,)"
            R"("dirs":null})");
  boostSession fresh = newSession("2026-12-15T14:00:00Z", true, "Fortnite");
  EXPECT_EQ(base::encode(base::Json(fresh)),
            R"({"active":true,"started":"2026-12-15T14:00:00Z","auto":true,"game":"Fortnite",)"
            R"("services":[],"svcNames":null,"paused":[],"closed":[],"apps":[],"mode":"close",)"
            R"("blocked":0,"names":null,"dirs":null})");
  auto none = endBoost();
  EXPECT_EQ(base::encode(base::Json(none.value)),
            R"({"session":)" + base::encode(base::Json(cleared)) +
                R"(,"services":0,"apps":0,"processesBefore":)" +
                std::to_string(none.value.processesBefore) +
                R"(,"processesAfter":0,"ramFreed":0,"failed":[],"standbyCleared":false,)"
                R"("trimmed":0,"started":null})");
}

// Pause mode comes only from a saved session (a new boost always closes), as after a restart.
TEST_F(Run, PauseModeSuspendsAndRestoreWakesOnlyTheSameProcesses) {
  const std::string local = base::getEnv("LOCALAPPDATA");
  Sleeper reused(local + "\\Other", "OtherApp.exe");
  base::UniqueHandle handle(OpenProcess(PROCESS_SUSPEND_RESUME, FALSE, reused.pid()));
  ASSERT_EQ(sys::ntdll::suspendProcess(handle.get()), 0);
  boostSession saved = newSession("2026-12-15T14:00:00Z", false, "");
  saved.mode = "pause";
  // A pid paused earlier that now belongs to another exe.
  saved.paused->push_back({reused.pid(), "discord.exe"});
  testsupport::writeText(sessionPath(), base::encodeFile(base::Json(saved)));
  loadSession();

  Sleeper discord(local + "\\Discord\\app-1.0.9", "Discord.exe");
  auto run = runBoost(false, "");
  ASSERT_TRUE(run.ok());
  const auto& paused = *run.value.session.paused;
  auto mine = std::find_if(paused.begin(), paused.end(),
                           [&](const pausedProc& p) { return p.pid == discord.pid(); });
  ASSERT_NE(mine, paused.end());
  EXPECT_EQ(mine->name, "discord.exe");
  EXPECT_TRUE(discord.running());
  EXPECT_GE(boosttest::suspendCount(discord.pid()), 1);
  EXPECT_TRUE(contains(listOf(run.value.session.apps), "Discord"));
  EXPECT_EQ(listOf(run.value.session.closed), std::vector<std::string>{});

  auto end = endBoost();
  ASSERT_TRUE(end.ok());
  EXPECT_EQ(boosttest::suspendCount(discord.pid()), 0);
  EXPECT_GE(boosttest::suspendCount(reused.pid()), 1) << "a reused pid is not resumed";
  EXPECT_EQ(end.value.apps, static_cast<int>(paused.size()) - 1);
  sys::ntdll::resumeProcess(handle.get());
}

TEST_F(Run, AnUnreadableSessionFileIsKeptAside) {
  for (const char* text : {"{\"active\": tru", R"({"active": true, "services": "SysMain"})"}) {
    testsupport::writeText(sessionPath(), text);
    loadSession();
    EXPECT_FALSE(boostStatus().session.active) << text;
    EXPECT_FALSE(base::pathExists(sessionPath())) << text;
    // The bad file sits beside where it was, untouched, and a new boost writes a new file.
    bool kept = false;
    WIN32_FIND_DATAW found{};
    base::UniqueFind find(FindFirstFileW(base::utf16(sessionPath() + ".bad-*").c_str(), &found));
    for (BOOL more = find.valid(); more; more = FindNextFileW(find.get(), &found)) {
      const std::string path =
          base::joinPath(base::dirOf(sessionPath()), base::utf8(found.cFileName));
      kept = kept || base::readFile(path).value == text;
      DeleteFileW(base::utf16(path).c_str());
    }
    EXPECT_TRUE(kept) << text;
  }
}

}  // namespace
}  // namespace boost
