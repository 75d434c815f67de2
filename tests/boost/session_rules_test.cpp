// The session's pure rules: install folders, names kept once, the merged answer of an entry's
// services, the per-user templates, the derived table entries and the log line.
#include "boost/session_rules.h"

#include <gtest/gtest.h>

#include <map>

#include "base/text.h"
#include "boost/service_rules.h"

namespace boost {
namespace {

const std::vector<std::string> kRoots = {"C:\\Users\\ann\\AppData\\Local",
                                         "C:\\Users\\ann\\AppData\\Roaming\\",
                                         "C:\\Program Files",
                                         "C:\\Program Files (x86)",
                                         "",
                                         "C:\\ProgramData"};

TEST(SessionRules, InstallDirFindsTheAppsTopFolder) {
  struct Case {
    const char* exe;
    const char* dir;
  };
  const Case cases[] = {
      {"C:\\Users\\ann\\AppData\\Local\\Discord\\app-1.0.9\\Discord.exe",
       "C:\\Users\\ann\\AppData\\Local\\Discord"},
      {"C:\\Users\\ann\\AppData\\Local\\Programs\\Opera GX\\opera.exe",
       "C:\\Users\\ann\\AppData\\Local\\Programs\\Opera GX"},
      {"D:\\Tools\\Thing\\bin\\thing.exe", "D:\\Tools\\Thing\\bin"},
      // Letter case stays as in the path; the roots match ignoring it.
      {"c:\\users\\ANN\\appdata\\local\\Microsoft\\Teams\\current\\Teams.exe",
       "c:\\users\\ANN\\appdata\\local\\Microsoft\\Teams"},
      {"C:\\Users\\ann\\AppData\\Roaming\\Spotify\\Spotify.exe",
       "C:\\Users\\ann\\AppData\\Roaming\\Spotify"},
      {"C:\\Program Files\\Common Files\\Adobe\\ARM\\1.0\\AdobeARM.exe",
       "C:\\Program Files\\Common Files\\Adobe"},
      {"C:\\Program Files (x86)\\Steam\\steam.exe", "C:\\Program Files (x86)\\Steam"},
      {"C:\\ProgramData\\Packages\\App\\x\\y.exe", "C:\\ProgramData\\Packages\\App"},
      {"C:\\Program Files\\Programs\\tool.exe", "C:\\Program Files\\Programs"},
      // A Store app's own package folder, not the folder every Store app shares.
      {"C:\\Program Files\\WindowsApps\\Spotify_1.2_x64__zpdnek\\Spotify.exe",
       "C:\\Program Files\\WindowsApps\\Spotify_1.2_x64__zpdnek"},
      {"C:\\Program Files\\tool.exe", "C:\\Program Files"},
      {"C:\\Program Files\\\\double\\tool.exe", ""},
      {"tool.exe", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(installDirUnder(c.exe, kRoots), c.dir) << c.exe;
}

TEST(SessionRules, SharedFoldersAndTheirParentsNeverStandForOneApp) {
  const std::vector<std::string> shared = {"C:\\Program Files", "C:\\Program Files\\WindowsApps",
                                           "C:\\Users\\ann\\AppData\\Local\\Temp\\", "C:\\Users",
                                           ""};
  struct Case {
    const char* dir;
    bool shared;
  };
  const Case cases[] = {
      {"C:", true},
      {"C:\\", true},
      {"D:", true},
      {"\\\\nas\\games", true},
      {"\\\\nas\\games\\", true},
      {"", true},
      {"c:\\program files", true},
      {"C:\\Program Files\\WindowsApps\\", true},
      {"C:\\Users\\ann\\AppData\\Local\\Temp", true},
      {"C:\\Users\\ann\\AppData", true},  // above the temp folder
      {"C:\\Users\\ann", true},
      {"C:\\Program Files\\Discord", false},
      {"C:\\Program Files\\WindowsApps\\Spotify_1.2_x64__zpdnek", false},
      {"C:\\Users\\ann\\AppData\\Local\\Temp\\setup-1", false},
      {"C:\\Program", false},  // a name that only begins like a shared folder
      {"\\\\nas\\games\\Quake", false},
      {"D:\\Tools\\Thing\\bin", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isSharedFolder(c.dir, shared), c.shared) << c.dir;
}

TEST(SessionRules, ClosedProcessesAreRememberedOnceIgnoringCase) {
  boostSession s = newSession("2026-12-15T14:00:00Z", false, "");
  rememberClosedIn(s, "discord.exe", "C:\\Users\\ann\\AppData\\Local\\Discord");
  rememberClosedIn(s, "DISCORD.EXE", "C:\\USERS\\ann\\AppData\\Local\\DISCORD");
  rememberClosedIn(s, "widgets.exe", "");
  EXPECT_EQ(*s.names, (std::vector<std::string>{"discord.exe", "widgets.exe"}));
  EXPECT_EQ(*s.dirs, std::vector<std::string>{"C:\\Users\\ann\\AppData\\Local\\Discord"});
}

TEST(SessionRules, LogDetailNamesWhatTheBoostDid) {
  boostSession s = newSession("2026-12-15T14:00:00Z", true, "Fortnite");
  EXPECT_EQ(boostLogDetail(s, 0, 0, false, ""), "0 services stopped, 0 apps closed");
  s.apps = {"Discord", "Spotify"};
  s.svcNames = {"Fax", "Telemetry"};
  s.mode = "pause";
  EXPECT_EQ(boostLogDetail(s, 2, 2, true, "Fortnite"),
            "2 services stopped, 2 apps paused (auto, Fortnite started). Closed: Discord, "
            "Spotify. Stopped: Fax, Telemetry");
}

TEST(SessionRules, AnEntrysAnswerIsItsHighestRankedServicesAnswer) {
  struct Case {
    std::vector<stopAnswer> answers;
    stopAnswer merged;
  };
  const Case cases[] = {
      {{}, {"missing", ""}},
      {{{"missing", ""}, {"stopped", ""}}, {"stopped", ""}},
      {{{"stopped", ""}, {"failed", "another running service needs it"}},
       {"failed", "another running service needs it"}},
      {{{"failed", "first"}, {"failed", "second"}, {"stopped", ""}}, {"failed", "first"}},
      {{{"notRunning", ""}, {"missing", ""}}, {"notRunning", ""}},
  };
  for (const Case& c : cases) {
    stopAnswer merged{"missing", ""};
    for (const stopAnswer& a : c.answers) mergeAnswer(merged, a);
    EXPECT_EQ(merged.status, c.merged.status);
    EXPECT_EQ(merged.error, c.merged.error);
  }
}

TEST(SessionRules, ServicesThatDependOnEachOtherShareAChainInTheirOrder) {
  // Who depends on whom; RpcSs is needed by many and ties none of them together.
  const std::map<std::string, std::vector<std::string>> graph = {
      {"a", {"RpcSs"}},  {"b", {"RpcSs"}}, {"c", {"A"}}, {"d", {"hidden"}},
      {"hidden", {"e"}}, {"x", {"y"}},     {"y", {"x"}}, {"rpcss", {}},
  };
  const dependencyLookup lookup = [&](const std::string& name) {
    auto it = graph.find(base::lower(name));
    return it == graph.end() ? std::vector<std::string>{} : it->second;
  };
  struct Case {
    std::vector<std::string> names;
    std::vector<std::vector<size_t>> chains;
  };
  const Case cases[] = {
      {{}, {}},
      {{"a", "b"}, {{0}, {1}}},
      {{"C", "b", "a"}, {{0, 2}, {1}}},    // c needs a, named in any case
      {{"e", "b", "d"}, {{0, 2}, {1}}},    // d reaches e through a service not stopped
      {{"x", "y", "b"}, {{0, 1}, {2}}},    // a loop ends
      {{"b", "B", "a"}, {{0, 1}, {2}}},    // the same service never stops twice at once
      {{"RpcSs", "a", "b"}, {{0, 1, 2}}},  // what they all need stops after them
  };
  for (const Case& c : cases)
    EXPECT_EQ(stopChains(c.names, lookup), c.chains) << base::join(c.names, ",");
}

TEST(SessionRules, TemplatesStopTheirRunningInstances) {
  const std::vector<std::string> listed = {"CDPSvc", "cdpusersvc_1a2b3", "CDPUserSvc",
                                           "CDPUserSvcX", "CDPUserSvc_ffff"};
  EXPECT_EQ(expandTemplate("CDPUserSvc", listed),
            (std::vector<std::string>{"CDPUserSvc", "cdpusersvc_1a2b3", "CDPUserSvc_ffff"}));
  EXPECT_EQ(expandTemplate("CDPSvc", listed), std::vector<std::string>{"CDPSvc"});
}

TEST(SessionRules, TweakEntriesTakeOnlyNamesNoEarlierEntryHolds) {
  const auto all = withDerivedEntries({
      {"svc_fax", "Fax", "d", "", {"Fax"}},
      {"svc_print", "Print", "d", "n", {"spooler", "Extra", "extra", "More"}},
      {"svc_none", "None", "d", "", {}},
  });
  ASSERT_EQ(all.size(), 32u);
  EXPECT_EQ(all.back().Names, (std::vector<std::string>{"Extra", "More"}));
  EXPECT_EQ(all.back().id, "Extra");
  EXPECT_EQ(all.back().impact, "n");
  EXPECT_EQ(all.back().tweak, "svc_print");
  EXPECT_TRUE(inBoostTable(all, "more"));
  EXPECT_TRUE(inBoostTable(all, "WERSVC"));
  EXPECT_FALSE(inBoostTable(all, "EventLog"));
  EXPECT_FALSE(inBoostTable(all, "MessagingService_1"));  // its tweak is not in this table
}

}  // namespace
}  // namespace boost
