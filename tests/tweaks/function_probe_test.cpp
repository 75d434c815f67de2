// The status questions of the function-backed tweaks: read the same in any display language,
// never taken for on or off when the tool fails, power-setting backups tied to their scheme,
// and one tool run shared by every question of the tweak list.
#include <windows.h>

#include <atomic>
#include <future>
#include <map>

#include "tests/tweaks/function_fixture.h"
#include "system/backups.h"
#include "tweaks/function_probe.h"
#include "system/tools.h"
#include "tweaks/tweak_list.h"
#include "tweaks/view.h"

namespace tweaktest {

namespace {

using base::Json;
using sys::findBackup;
using Extra = std::map<std::string, std::string>;

const char* const kBalanced = "381b4222-f694-41f0-9685-ff5bb260df2e";
const char* const kHigh = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
const char* const kProcessor = "54533251-82be-4824-96c1-47b60b740d00";
const char* const kCoreParking = "0cc5b647-c1df-4637-891a-dec35c318583";
const char* const kAppraiserExp =
    "\\Microsoft\\Windows\\Application Experience\\Microsoft Compatibility Appraiser Exp";
const char* const kUpdater = "\\Microsoft\\Windows\\Application Experience\\ProgramDataUpdater";

// All thirteen ids, including telemtasks, since asking for a status is cheap compared with
// switching.
const char* const kFunctionTweaks[] = {"powerplan", "hibernate", "classicmenu", "coreparking",
                                       "minproc",   "boostmode", "usbsuspend",  "pcieaspm",
                                       "diskidle",  "dyntick",   "memcompress", "reservedstorage",
                                       "telemtasks"};

// Core parking's [AC, DC] in one scheme of the stand-in powercfg.
Json coreParking(const Json& powercfg, const std::string& scheme) {
  // Looks a scheme up by its GUID whether or not it is active, so tests can check schemes the PC
  // has switched away from. An unknown GUID gives null, which equals no pair of values.
  for (const auto& s : powercfg["schemes"])
    if (s["guid"] == scheme) return s["values"][kCoreParking];
  return nullptr;
}

class ProbeLanguages : public FunctionTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    FunctionTest::SetUp();
    language_ =
        std::make_unique<testsupport::EnvOverride>("TESSARUNE_STANDIN_LANGUAGE", GetParam());
  }
  void TearDown() override {
    // Ends the language override before the base class takes down the environment it was set up
    // in, the reverse of SetUp.
    language_.reset();
    FunctionTest::TearDown();
  }

 private:
  std::unique_ptr<testsupport::EnvOverride> language_;
};

TEST_P(ProbeLanguages, EveryFunctionTweakCanTellItsState) {
  for (const char* id : kFunctionTweaks) {
    SCOPED_TRACE(id);
    // Status is used rather than IsOn because it keeps the error apart from the answer. Output
    // that could not be understood must not pass as a plain "off".
    const tweaks::TweakStatus status = tweak(id).Status();
    EXPECT_FALSE(status.error) << status.error.message();
    EXPECT_FALSE(status.on);
  }
}

TEST_P(ProbeLanguages, PowerSettingsAreReadAndRecordedFromTheActiveScheme) {
  const tweaks::Tweak& t = tweak("coreparking");
  const base::Error applied = t.Apply();
  ASSERT_FALSE(applied) << applied.message();
  // The scheme's GUID is recorded with both values, so that Undo knows where they belong even
  // after another scheme becomes active.
  EXPECT_EQ(findBackup("coreparking")->Extra,
            (Extra{{"scheme", kBalanced}, {"ac", "10"}, {"dc", "10"}}));
  EXPECT_TRUE(t.IsOn());
  ASSERT_FALSE(t.Undo());
  EXPECT_EQ(coreParking(state("powercfg"), kBalanced), Json({10, 10}));
}

TEST_P(ProbeLanguages, DisabledTasksAreRecordedAsDisabledAndStaySo) {
  Json schtasks = state("schtasks");
  // The second and third of the tasks the status looks at are disabled beforehand. The first still
  // being ready is enough to make the tweak read as off.
  schtasks["tasks"][kAppraiserExp] = "Disabled";
  schtasks["tasks"][kUpdater] = "Disabled";
  setState("schtasks", schtasks);
  EXPECT_FALSE(tweak("telemtasks").IsOn());  // the first task is still ready

  ASSERT_FALSE(tweak("telemtasks").Apply());
  const Extra recorded = findBackup("telemtasks")->Extra;
  EXPECT_EQ(recorded.at(kAppraiser), "ready");
  EXPECT_EQ(recorded.at(kUpdater), "disabled");
  EXPECT_EQ(recorded.at(kAppraiserExp), "disabled");
  EXPECT_TRUE(tweak("telemtasks").IsOn());
  ASSERT_FALSE(tweak("telemtasks").Undo());
  // The unedited copy is the expected result: Undo enables what was ready and leaves the two tasks
  // that were disabled as they were.
  EXPECT_EQ(state("schtasks"), schtasks);
}

TEST_P(ProbeLanguages, ReservedStorageReadsItsOwnState) {
  // Both states are tried, so a probe that gives a fixed answer fails one of them. The tweak is on
  // when storage is not reserved, hence the negation below.
  for (bool reserved : {false, true}) {
    setState("dism", Json{{"reservedStorage", reserved}, {"servicing", false}});
    const tweaks::TweakStatus status = tweak("reservedstorage").Status();
    EXPECT_FALSE(status.error) << status.error.message();
    EXPECT_EQ(status.on, !reserved);
  }
}

TEST_P(ProbeLanguages, BitLockerIsSuspendedOnlyWhileItProtectsTheDrive) {
  // Starting from -1 the drive is protected, so Apply suspends it for 1 restart. Undo then finds
  // it already suspended and the count stays at 1.
  setState("manage-bde", Json{{"C:", {{"encrypted", true}, {"rebootsLeft", -1}}}});
  ASSERT_FALSE(tweak("dyntick").Apply());
  EXPECT_EQ(state("manage-bde")["C:"]["rebootsLeft"], 1);
  ASSERT_FALSE(tweak("dyntick").Undo());  // still suspended: nothing more to do
  EXPECT_EQ(state("manage-bde")["C:"]["rebootsLeft"], 1);

  // An unencrypted drive has nothing to suspend, so the count must stay at 0 while the tweak
  // itself still works.
  setState("manage-bde", Json{{"C:", {{"encrypted", false}, {"rebootsLeft", 0}}}});
  ASSERT_FALSE(tweak("dyntick").Apply());
  EXPECT_EQ(state("manage-bde")["C:"]["rebootsLeft"], 0);
  ASSERT_FALSE(tweak("dyntick").Undo());
}

// Every test of the suite runs with "en" and again with "de".
INSTANTIATE_TEST_SUITE_P(Windows, ProbeLanguages, ::testing::Values("en", "de"));

using FailedProbes = FunctionTest;

TEST_F(FailedProbes, NeitherOnNorOffAndNotSwitchedEitherWay) {
  const std::string denied =
      "powercfg: An unexpected error condition has occurred.  Unable to perform operation.  You "
      "may not have permission to perform this operation.";
  // Each row makes one status question fail and gives the error that Apply and Undo must both pass
  // on. dyntick has two rows because it asks bcdedit about the boot entry and manage-bde about the
  // drive.
  struct Case {
    const char* id;
    const char* fail;
    std::string error;
  } cases[] = {
      {"coreparking", "powercfg /q", denied},
      {"powerplan", "powercfg /q", denied},
      {"dyntick", "bcdedit /enum",
       "bcdedit: The boot configuration data store could not be opened."},
      {"dyntick", "manage-bde -status",
       "manage-bde: BitLocker Drive Encryption: Configuration Tool version 10.0.22621"},
      {"telemtasks", "schtasks /query", "schtasks: ERROR: Access is denied."},
      {"memcompress", "powershell Get-MMAgent", "Access is denied."},
      {"reservedstorage", "powershell Get-WindowsReservedStorageState", "Access is denied."},
  };
  const char* tools[] = {"powercfg", "bcdedit", "manage-bde", "schtasks", "powershell", "dism"};
  // Joins the state of all six tools into one text, so a change in an unrelated tool shows up too.
  // It runs only while no failure is set, because the first call to state may have to run the
  // tool.
  const auto snapshot = [&] {  // every stand-in's state, to see that nothing changed
    std::string all;
    for (const char* tool : tools) all += state(tool).dump();
    return all;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fail);
    const tweaks::Tweak& t = tweak(c.id);
    const std::string before = snapshot();
    failCommands(c.fail);
    if (std::string(c.fail) != "manage-bde -status") {  // BitLocker is asked only to switch
      // A failed question must make the tweak unavailable in the list, not show it as switched off
      // and ready to use.
      const tweaks::tweakView view = tweaks::toView(t);
      EXPECT_FALSE(view.available);
      EXPECT_FALSE(view.on);
    }
    // Apply has to stop at the question: without a known earlier state it may neither record an
    // entry nor change anything.
    EXPECT_EQ(t.Apply().message(), c.error);
    EXPECT_FALSE(findBackup(c.id));
    failCommands("");
    EXPECT_EQ(snapshot(), before);

    // The second half shows the same for Undo, which first needs a successful Apply.
    const base::Error applied = t.Apply();
    ASSERT_FALSE(applied) << applied.message();
    const std::string afterApply = snapshot();
    failCommands(c.fail);
    EXPECT_EQ(t.Undo().message(), c.error);
    failCommands("");
    // The entry must outlive the failed Undo, as the retry below depends on it to restore the
    // earlier state.
    EXPECT_TRUE(findBackup(c.id));
    EXPECT_EQ(snapshot(), afterApply);
    // Besides proving that the retry works, this brings the tools back for the next row.
    const base::Error undone = t.Undo();
    ASSERT_FALSE(undone) << undone.message();
  }
}

using PowerSchemes = FunctionTest;

// Sets both values in a named scheme, active or not. It returns void because the ASSERT macros can
// only be used in functions that do.
void setCoreParking(const std::string& scheme, int ac, int dc) {
  ASSERT_FALSE(sys::runTool("powercfg", {"/setacvalueindex", scheme, kProcessor, kCoreParking,
                                         std::to_string(ac)})
                   .error);
  ASSERT_FALSE(sys::runTool("powercfg", {"/setdcvalueindex", scheme, kProcessor, kCoreParking,
                                         std::to_string(dc)})
                   .error);
}

TEST_F(PowerSchemes, UndoAfterThePlanSwitchedPutsTheValuesBackIntoTheirOwnScheme) {
  // 42 and 40 differ from each other and from the usual 10, so swapped AC and DC values or a fall
  // back to the default would be noticed.
  setCoreParking(kBalanced, 42, 40);
  ASSERT_FALSE(tweak("coreparking").Apply());
  // This makes another scheme active while the core parking entry still names Balanced, which sets
  // up the case where the recorded scheme and the active one differ.
  ASSERT_FALSE(tweak("powerplan").Apply());
  const std::string created = findBackup("powerplan")->Extra.at("created");
  EXPECT_TRUE(tweak("coreparking").IsOn());  // the new scheme's own value, 100

  // Undo has two schemes to deal with: Balanced gets its recorded 42 and 40, and the active
  // scheme, where the tweak reads as on, gets 10 and 10.
  ASSERT_FALSE(tweak("coreparking").Undo());
  EXPECT_EQ(coreParking(state("powercfg"), kBalanced), Json({42, 40}));
  EXPECT_EQ(coreParking(state("powercfg"), created), Json({10, 10}));  // Windows' own, not 42
  EXPECT_FALSE(tweak("coreparking").IsOn());

  // Where the tweak is off in the new scheme, Undo leaves that scheme alone.
  ASSERT_FALSE(sys::runTool("powercfg", {"/setactive", kBalanced}).error);
  ASSERT_FALSE(tweak("coreparking").Apply());
  ASSERT_FALSE(sys::runTool("powercfg", {"/setactive", created}).error);
  // With 50 the tweak reads as off in the active scheme, so Undo must restore only Balanced and
  // keep this value.
  setCoreParking(created, 50, 50);
  EXPECT_FALSE(tweak("coreparking").IsOn());
  ASSERT_FALSE(tweak("coreparking").Undo());
  EXPECT_EQ(coreParking(state("powercfg"), kBalanced), Json({42, 40}));
  EXPECT_EQ(coreParking(state("powercfg"), created), Json({50, 50}));
}

TEST_F(PowerSchemes, ApplyInAnotherSchemeGivesTheFirstSchemeItsValuesBack) {
  setCoreParking(kBalanced, 42, 40);
  ASSERT_FALSE(tweak("coreparking").Apply());
  ASSERT_FALSE(sys::runTool("powercfg", {"/setactive", kHigh}).error);
  // Different numbers from those in Balanced show which scheme's values end up in the entry.
  setCoreParking(kHigh, 30, 20);
  EXPECT_FALSE(tweak("coreparking").IsOn());

  // The entry holds one scheme at a time. Before it is rewritten for the second scheme, the first
  // must get 42 and 40 back, or those values would be lost.
  ASSERT_FALSE(tweak("coreparking").Apply());
  EXPECT_EQ(findBackup("coreparking")->Extra,
            (Extra{{"scheme", kHigh}, {"ac", "30"}, {"dc", "20"}}));
  EXPECT_EQ(coreParking(state("powercfg"), kBalanced), Json({42, 40}));
  EXPECT_EQ(coreParking(state("powercfg"), kHigh), Json({100, 100}));
  // Undo now restores 30 and 20 from the new entry, and Balanced, already restored, must not
  // change again.
  ASSERT_FALSE(tweak("coreparking").Undo());
  EXPECT_EQ(coreParking(state("powercfg"), kHigh), Json({30, 20}));
  EXPECT_EQ(coreParking(state("powercfg"), kBalanced), Json({42, 40}));
}

TEST(ProbeRound, OneRunAnswersEveryThreadOfTheRound) {
  std::atomic<int> runs{0};
  const auto run = [&runs] {
    ++runs;
    // The pause keeps the first run going while the other threads ask, so they have to wait for
    // its answer instead of finding it ready.
    Sleep(50);
    // The answer carries the run's number, so each caller can tell which run it was served by.
    return base::Result<std::string>{"answer " + std::to_string(runs.load()), {}};
  };
  tweaks::ProbeRound round;
  std::vector<std::future<std::string>> asking;
  for (int i = 0; i < 4; ++i)
    asking.push_back(std::async(std::launch::async, [&] {
      // Each thread joins the round for as long as it is asking.
      tweaks::ProbeRound::Member member(round);
      return round.answer("powercfg /q", run).value;
    }));
  // Getting all four results first means the threads are done before the next question. Each must
  // hold "answer 1", the result of the single run.
  for (auto& a : asking) EXPECT_EQ(a.get(), "answer 1");
  // A different command is a different question and needs a run of its own, which brings the count
  // to 2.
  EXPECT_EQ(round.answer("bcdedit /enum", run).value, "answer 2");
  EXPECT_EQ(runs, 2);
}

TEST_F(FunctionTest, TheTweakListAnswersWhatEachTweakAnswersAlone) {
  const auto& list = tweaks::tweakList();
  // Two tweaks are switched on so that the comparison covers on as well as off, one read through
  // powercfg and one through the registry.
  ASSERT_FALSE(tweak("coreparking").Apply());
  ASSERT_FALSE(tweak("classicmenu").Apply());
  const std::vector<tweaks::tweakView> together = tweaks::toViews(list);
  // The sizes must match before the loop uses one index for both lists.
  ASSERT_EQ(together.size(), list.size());
  // The views are compared as JSON, field by field as far as it holds them, and the tweak's ID is
  // printed on a mismatch.
  for (size_t i = 0; i < list.size(); ++i)
    EXPECT_EQ(base::Json(together[i]), base::Json(tweaks::toView(list[i]))) << list[i].ID;
}

}  // namespace

}  // namespace tweaktest
