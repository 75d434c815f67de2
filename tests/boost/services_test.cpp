// Stopping services for real: the service stand-in registered under the names of Windows
// services from the boost's table, stopped through Wine's service control manager and read
// back there.
#include "boost/services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "base/files.h"
#include "tests/support/services.h"
#include "tests/support/sleepers.h"
#include "system/registry.h"
#include "tweaks/tweak_list.h"

namespace boost {
namespace {

using testsupport::serviceState;
using testsupport::TestService;

// Gives the first row with this label, or null when the report has none, so a caller has to check
// before reading a field. The pointer leads into the report's own list and is good only while that
// report lives unchanged.
const serviceResult* rowFor(const servicesReport& r, const std::string& label) {
  auto it = std::find_if(r.results.begin(), r.results.end(),
                         [&](const serviceResult& row) { return row.label == label; });
  return it == r.results.end() ? nullptr : &*it;
}

// Reads the start type from the registry rather than from the service manager, so a test can
// compare what a tweak wrote with the value found before it.
DWORD startType(const std::string& service) {
  return sys::readValue("HKLM", "SYSTEM\\CurrentControlSet\\Services\\" + service, "Start").DW;
}

// The cases share the services and run in order, so a row may rely on what an earlier one left
// behind.
TEST(Services, StopOneAnswersForEachKindOfService) {
  TestService plain("WerSvc");
  TestService slow("PcaSvc", "--stop-ms 800");
  TestService tooSlow("TrkWks", "--stop-ms 4000");
  TestService refusing("RetailDemo", "--no-stop");
  auto scm = openServiceManager();
  ASSERT_TRUE(scm.ok()) << scm.error.message();
  struct Case {
    std::string name;
    std::string status;
    std::string error;
    DWORD after;
  };
  // WerSvc comes twice on purpose: the first row stops it, so the second finds it not running. The
  // 2000 ms wait falls between the two slow services: PcaSvc needs 800 ms and is done in time,
  // TrkWks needs 4000 ms and is still stopping when the answer comes. A missing service gives
  // state 0.
  const Case cases[] = {
      {"WerSvc", "stopped", "", SERVICE_STOPPED},
      {"WerSvc", "notRunning", "", SERVICE_STOPPED},
      {"PcaSvc", "stopped", "", SERVICE_STOPPED},
      {"TrkWks", "failed", "didn't stop in time", SERVICE_STOP_PENDING},
      {"RetailDemo", "failed", "this service can't be stopped while running", SERVICE_RUNNING},
      {"TsrNoSuchService", "missing", "", 0},
  };
  for (const Case& c : cases) {
    // A short wait stands for the six seconds a real caller gives a service.
    const stopAnswer answer = stopOne(scm.value.get(), c.name, 2000);
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(answer.error, c.error) << c.name;
    EXPECT_EQ(serviceState(c.name), c.after) << c.name;
  }
}

// Polls the services' states until destroyed: every poll is one row of states, in the order
// of the names.
class StateLog {
 public:
  // The thread starts while the object is still being built and uses the other members at once,
  // which works because poller_ is initialized last.
  explicit StateLog(std::vector<std::string> names)
      : names_(std::move(names)), poller_([this] {
          // The flag is looked at once per poll, so finish() waits at most for the poll under way
          // and its 10 ms sleep.
          while (!done_) {
            std::vector<DWORD> row;
            for (const std::string& n : names_) row.push_back(serviceState(n));
            rows_.push_back(std::move(row));
            Sleep(10);
          }
        }) {}
  // Stops polling; the rows seen.
  const std::vector<std::vector<DWORD>>& finish() {
    // The flag has to be set before the join, or the loop would never end and the join would wait
    // forever.
    done_ = true;
    // The destructor calls finish() again after a test has done so; by then the thread is no
    // longer joinable and the second join is skipped.
    if (poller_.joinable()) poller_.join();
    return rows_;
  }
  ~StateLog() { finish(); }

 private:
  std::vector<std::string> names_;
  std::atomic<bool> done_{false};
  // Has no lock: only the poller writes it, and finish() hands it out only after the join.
  std::vector<std::vector<DWORD>> rows_;
  // Must stay the last member. Members are initialized in the order of declaration, so names_,
  // done_ and rows_ are ready before the thread touches them.
  std::thread poller_;
};

TEST(Services, IndependentServicesStopTogetherAndDependentOnesInTurn) {
  // Made before PcaSvc, which names it as a dependency, and, as locals go in reverse order,
  // destroyed after it.
  TestService tracking("TrkWks", "--stop-ms 1500");
  TestService compat("PcaSvc", "--stop-ms 1500", {"TrkWks"});  // needs TrkWks
  TestService errors("WerSvc", "--stop-ms 1500");
  TestService fax("Fax", "--stop-ms 1500");
  auto scm = openServiceManager();
  ASSERT_TRUE(scm.ok()) << scm.error.message();
  // Makes sure the dependency is really registered, since the order checked below rests on it.
  EXPECT_EQ(dependenciesOf(scm.value.get(), "PcaSvc"), std::vector<std::string>{"TrkWks"});

  const std::vector<std::string> names = {"PcaSvc", "WerSvc", "TrkWks", "TsrNoSuchService", "Fax"};
  // These are the columns of each row. The missing service is left out, so Fax is column 3 here
  // but index 4 in the names given to stopTogether.
  StateLog log({"PcaSvc", "WerSvc", "TrkWks", "Fax"});
  std::vector<size_t> asked;
  const auto answers =
      stopTogether(scm.value.get(), names, 5000, [&](size_t i) { asked.push_back(i); });
  const auto& rows = log.finish();

  std::vector<std::string> statuses;
  for (const stopAnswer& a : answers) statuses.push_back(a.status);
  // Answers come in the order of the names, not of stopping: TrkWks is third here although it is
  // asked after PcaSvc has stopped.
  EXPECT_EQ(statuses,
            (std::vector<std::string>{"stopped", "stopped", "stopped", "missing", "stopped"}));
  // Services that stop together may be asked in any order, so the indexes are sorted before they
  // are compared.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<size_t>{0, 1, 2, 4}));  // each running service, once

  auto pending = [](DWORD state) { return state == SERVICE_STOP_PENDING; };
  bool together = false;
  bool trackingSeen = false;
  for (const auto& row : rows) {
    // PcaSvc, WerSvc and Fax stopping at once.
    together = together || (pending(row[0]) && pending(row[1]) && pending(row[3]));
    // TrkWks is asked only once PcaSvc, which needs it, has stopped.
    if (pending(row[2])) {
      // Without this flag the check on PcaSvc would pass unnoticed if no poll had caught TrkWks
      // stopping.
      trackingSeen = true;
      EXPECT_EQ(row[0], static_cast<DWORD>(SERVICE_STOPPED));
    }
  }
  EXPECT_TRUE(together) << "the services that need nothing of each other stopped in turn";
  EXPECT_TRUE(trackingSeen) << "TrkWks was never seen stopping";
}

TEST(Services, FriendlyErrorsNameTheReason) {
  EXPECT_EQ(friendlySvcErr(1051), "another running service needs it");
  EXPECT_EQ(friendlySvcErr(1061), "busy starting or stopping, try again");
  EXPECT_EQ(friendlySvcErr(5), "Windows protects this service");
  EXPECT_EQ(friendlySvcErr(1052), "this service can't be stopped while running");
  // Only the presence of a text is checked for this code, not its wording.
  EXPECT_FALSE(friendlySvcErr(2).empty());
}

TEST(Services, TableEndsWithTheServiceTweaksNotAlreadyInIt) {
  TestService user("CDPUserSvc");
  const auto all = allBoostServices();
  // The fixed table fills indexes 0 to 30, so this guards both the read of entry 30 and the
  // searches that start at 31.
  ASSERT_GT(all.size(), 31u);
  EXPECT_EQ(all[0].id, "DiagTrack");
  EXPECT_EQ(all[30].id, "XboxGipSvc");
  // The per-user service exists here, so its tweak adds an entry after the fixed table.
  auto cdp = std::find_if(all.begin() + 31, all.end(),
                          [](const boostService& s) { return s.tweak == "svc_cdpuser"; });
  ASSERT_NE(cdp, all.end());
  EXPECT_EQ(cdp->Names, std::vector<std::string>{"CDPUserSvc"});
  EXPECT_EQ(cdp->label, "Connected devices (user service)");
  EXPECT_EQ(cdp->impact, "Nearby sharing and Phone Link stop working.");
  for (auto it = all.begin() + 31; it != all.end(); ++it)
    EXPECT_NE(it->tweak, "svc_fax") << "Fax is in the fixed table already";

  const auto listed = listUnneededServices();
  auto find = [&](const std::string& id) {
    return std::find_if(listed.begin(), listed.end(),
                        [&](const unneededService& s) { return s.id == id; });
  };
  ASSERT_NE(find("CDPUserSvc"), listed.end());
  EXPECT_TRUE(find("CDPUserSvc")->running);
  EXPECT_EQ(find("WalletService"), listed.end());
  EXPECT_EQ(base::encode(base::Json(*find("CDPUserSvc"))),
            base::encode(base::Json{{"id", "CDPUserSvc"},
                                    {"label", "Connected devices (user service)"},
                                    {"desc", cdp->desc},
                                    {"impact", "Nearby sharing and Phone Link stop working."},
                                    {"tweak", "svc_cdpuser"},
                                    {"running", true}}));
  auto scm = openServiceManager();
  ASSERT_TRUE(scm.ok()) << scm.error.message();
  ASSERT_EQ(stopOne(scm.value.get(), "CDPUserSvc", 2000).status, "stopped");
  // The first list is a snapshot from before the stop, so a new one is needed to see the changed
  // state.
  const auto afterStop = listUnneededServices();
  auto stopped = std::find_if(afterStop.begin(), afterStop.end(),
                              [](const unneededService& s) { return s.id == "CDPUserSvc"; });
  ASSERT_NE(stopped, afterStop.end()) << "an installed entry is listed whether or not it runs";
  EXPECT_FALSE(stopped->running);
  // The table entry's own JSON has no running field, and its service names are not written either.
  EXPECT_EQ(base::encode(base::Json(*cdp)),
            base::encode(base::Json{{"id", "CDPUserSvc"},
                                    {"label", "Connected devices (user service)"},
                                    {"desc", cdp->desc},
                                    {"impact", "Nearby sharing and Phone Link stop working."},
                                    {"tweak", "svc_cdpuser"}}));
}

TEST(Services, StopServicesMergesEachEntryAndKeepsItOff) {
  TestService xboxSave("XblGameSave");  // XblAuthManager, the entry's first, is missing
  TestService wdiService("WdiServiceHost");
  // One member that refuses to stop is enough to fail the entry, though WdiServiceHost beside it
  // does stop.
  TestService wdiSystem("WdiSystemHost", "--no-stop");
  TestService user("CDPUserSvc");
  TestService userInstance("CDPUserSvc_9f8e7");
  // Taken before the tweak changes it, for the comparison after the undo at the end.
  const DWORD before = startType("XblGameSave");
  const std::string common = testsupport::programFilesFolder() + "\\Common Files";
  testsupport::Sleeper updater(common + "\\Adobe\\ARM\\1.0", "AdobeARM.exe");

  auto run = stopUnneededServices(
      {"XblAuthManager", "WdiServiceHost", "CDPUserSvc", "Fax", "TsrUnknown"}, true);
  ASSERT_TRUE(run.ok()) << run.error.message();
  const servicesReport& r = run.value;
  ASSERT_EQ(r.results.size(), 4u);  // table order; unknown ids give no row
  EXPECT_EQ(r.results[0].label, "Fax");
  EXPECT_EQ(r.results[0].status, "missing");
  EXPECT_FALSE(r.results[0].keptOff);

  // The missing first service doesn't decide the row: the entry counts as stopped because
  // XblGameSave was running and stopped.
  const serviceResult* xboxRow = rowFor(r, "Xbox Live services");
  ASSERT_NE(xboxRow, nullptr);
  EXPECT_EQ(xboxRow->status, "stopped");
  EXPECT_TRUE(xboxRow->keptOff);
  // A start type of 4 is disabled in Windows, so the service is kept from starting again.
  EXPECT_EQ(startType("XblGameSave"), 4u);
  EXPECT_EQ(serviceState("XblGameSave"), static_cast<DWORD>(SERVICE_STOPPED));

  const serviceResult* wdi = rowFor(r, "Diagnostic Policy Service");
  ASSERT_NE(wdi, nullptr);
  EXPECT_EQ(wdi->status, "failed");
  EXPECT_EQ(wdi->error, "this service can't be stopped while running");
  EXPECT_EQ(serviceState("WdiServiceHost"), static_cast<DWORD>(SERVICE_STOPPED));

  const serviceResult* cdp = rowFor(r, "Connected devices (user service)");
  ASSERT_NE(cdp, nullptr);
  EXPECT_EQ(cdp->status, "stopped");
  // The request names only CDPUserSvc, yet the instance with a suffix is stopped with it.
  EXPECT_EQ(serviceState("CDPUserSvc_9f8e7"), static_cast<DWORD>(SERVICE_STOPPED));

  // Of the four rows, Xbox and the per-user service stopped, diagnostics failed and Fax is
  // missing. The failed entry still counts below as kept off, as its tweak was applied.
  EXPECT_EQ(r.stopped, 2);
  EXPECT_EQ(r.keptOff, 3);  // Xbox, diagnostics and the per-user service tweaks
  EXPECT_EQ(r.killed.closed, std::vector<std::string>{"Adobe updater"});
  EXPECT_EQ(updater.exitCode(), 0);

  // A tweak already on keeps the entry off without counting again.
  testsupport::ensureRunning("XblGameSave");
  auto again = stopUnneededServices({"XblAuthManager"}, true);
  ASSERT_TRUE(again.ok());
  ASSERT_EQ(again.value.results.size(), 1u);
  EXPECT_TRUE(again.value.results[0].keptOff);
  EXPECT_EQ(again.value.keptOff, 0);

  // The tweaks change the machine's registry, so they are undone here; the start type read next
  // must equal the one from before the run.
  for (const char* id : {"svc_xbox", "svc_dps", "svc_cdpuser"})
    EXPECT_FALSE(tweaks::findTweak(id)->Undo()) << id;
  EXPECT_EQ(startType("XblGameSave"), before);
}

TEST(Services, StopServicesWithNoIdsStillClosesWhatIsNotNeeded) {
  testsupport::Sleeper discord(base::getEnv("LOCALAPPDATA") + "\\Discord\\app-1.0.9",
                               "Discord.exe");
  auto run = stopUnneededServices({}, false);
  ASSERT_TRUE(run.ok());
  // With no ids the results are an empty array in the JSON, not null.
  EXPECT_EQ(base::encode(base::Json(run.value.results)), "[]");
  EXPECT_EQ(run.value.killed.closed, std::vector<std::string>{"Discord"});
  EXPECT_EQ(run.value.killed.count, 1);
  EXPECT_EQ(discord.exitCode(), 0);
}

}  // namespace
}  // namespace boost
