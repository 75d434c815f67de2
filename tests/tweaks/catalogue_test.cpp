// The catalogue as a whole: its order and texts, and every registry tweak switched on and off
// for real.
#include <gtest/gtest.h>

#include <set>

#include "app/bridge.h"
#include "tests/support/tweak_engine.h"
#include "tests/support/adapters.h"
#include "tests/support/registry.h"
#include "system/backups.h"
#include "tweaks/catalogue.h"
#include "tweaks/catalogue_parts.h"
#include "tweaks/services.h"
#include "tweaks/tweak_list.h"

using namespace tweaks;
using namespace tweaktest;

namespace {

class Catalogue : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    setTweakList(buildCatalogue());
  }
};

const char* kGuid = "{7E55A000-0000-0000-0000-00000000000A}";

}  // namespace

TEST_F(Catalogue, Holds188TweaksInOrderWithTheirTexts) {
  const auto& list = tweakList();
  ASSERT_EQ(list.size(), 188u);
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].ID, catalogueOrder()[i]) << i;

  struct Row {
    size_t pos;
    const char *id, *name;
    int cat;
    bool rec;
  } rows[] = {{1, "powerplan", "Ultimate Performance power plan", 0, true},
              {19, "windowedopt", "Optimizations for windowed games", 1, true},
              {34, "svchost", "Fewer processes (group services)", 0, false},
              {58, "svc_fax", "Fax", 4, false},
              {87, "svc_xbox", "Xbox Live services", 4, false},
              {88, "darkmode", "Dark mode", 5, false},
              {108, "8dot3", "Stop creating 8.3 short file names", 0, true},
              {129, "telemtasks", "Disable telemetry scheduled tasks", 3, true},
              {130, "svc_hyperv", "Hyper-V guest services", 4, false},
              {181, "svc_razer", "Razer, ASUS & MSI background helpers", 4, false},
              {188, "startrecs", "Clean Start menu", 5, true}};
  for (const Row& r : rows) {
    const Tweak& t = list[r.pos - 1];
    EXPECT_EQ(t.ID, r.id);
    EXPECT_EQ(t.Name, r.name);
    EXPECT_EQ(t.Cat, r.cat) << r.id;
    EXPECT_EQ(t.Recommended, r.rec) << r.id;
  }

  std::set<std::string> ids;
  int functions = 0, services = 0, recommended = 0, notes = 0;
  for (const Tweak& t : list) {
    EXPECT_TRUE(ids.insert(t.ID).second) << t.ID;
    EXPECT_FALSE(t.Desc.empty()) << t.ID;
    EXPECT_NE(bool(t.Changes), bool(t.ApplyFn)) << t.ID;
    if (t.ApplyFn) {
      ++functions;
      EXPECT_TRUE(t.UndoFn && t.StatusFn) << t.ID;
    }
    if (t.ID.rfind("svc_", 0) == 0) {
      ++services;
      EXPECT_EQ(t.Cat, 4);
      EXPECT_FALSE(t.Recommended);
    }
    recommended += t.Recommended;
    notes += !t.Note.empty();
    EXPECT_EQ(bool(t.After), t.ID == "mouseaccel" || t.ID == "pointerspeed" || t.ID == "keyrepeat")
        << t.ID;
  }
  EXPECT_EQ(functions, 13);
  EXPECT_EQ(services, 82);
  EXPECT_EQ(findTweak("svc_razer")->Note,
            "The maker's control app may stop updating or syncing settings.");
  EXPECT_EQ(findTweak("hvci")->Note,
            "Lowers protection against malicious drivers. Some anti-cheats (FACEIT, sometimes "
            "VALORANT) ask "
            "for it to be on. Needs a restart.");
  EXPECT_EQ(findTweak("menudelay")->Desc, "Removes the 400 ms delay before menus open.");
}

TEST_F(Catalogue, TweaksActionAnswersEveryViewInOrder) {
  base::Reply r = app::dispatchAction("tweaks", {});
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.result.size(), 188u);
  for (size_t i = 0; i < 188; ++i) EXPECT_EQ(r.result[i]["id"], catalogueOrder()[i]);
  EXPECT_EQ(r.result[34]["advanced"], false);  // lastaccess: no note
  EXPECT_EQ(r.result[33]["advanced"], true);   // svchost: a note, not recommended
}

// Every registry-backed tweak switches on, reads as on, switches off and leaves each value
// exactly as it found it.
TEST_F(Catalogue, EveryRegistryTweakSwitchesOnAndBack) {
  std::vector<std::string> allServices;
  for (const Tweak& t : tweakList())
    for (const std::string& s : listedServices(t.ID)) allServices.push_back(s);
  allServices.push_back("DiagTrack");
  FakeServices services(allServices, 3);
  FakeNetwork network;
  network.addInterface(kGuid, "10.0.0.5", "");
  network.addAdapter(
      "9950", kGuid,
      {"*EEE", "EEELinkAdvertisement", "EnableGreenEthernet", "*GreenEthernet", "AdvancedEEE",
       "PowerSavingMode", "EnablePowerManagement", "ULPMode", "*InterruptModeration",
       "*WakeOnMagicPacket", "*WakeOnPattern", "WakeOnLink"});

  int checked = 0;
  for (const Tweak& t : tweakList()) {
    if (t.ApplyFn) continue;
    SCOPED_TRACE(t.ID);
    const std::vector<RegChange> changes = t.Changes();
    ASSERT_FALSE(changes.empty());
    std::vector<SavedValue> before;
    for (const RegChange& c : changes) before.push_back(readValue(c.Root, c.Path, c.Name));

    ASSERT_FALSE(t.Apply());
    EXPECT_TRUE(t.IsOn());
    EXPECT_TRUE(hasBackup(t.ID));
    ASSERT_FALSE(t.Undo());
    EXPECT_FALSE(hasBackup(t.ID));
    for (size_t i = 0; i < changes.size(); ++i)
      EXPECT_EQ(readValue(changes[i].Root, changes[i].Path, changes[i].Name), before[i])
          << changes[i].Name;
    ++checked;
  }
  EXPECT_EQ(checked, 188 - 13);
}

TEST_F(Catalogue, SharedValuesKeepTheirOwnEntries) {
  const RegChange shared =
      dw(HKCU, "Software\\Policies\\Microsoft\\Windows\\WindowsAI", "DisableAIDataAnalysis", 1);
  RestoreGuard guard({shared});
  ASSERT_FALSE(restoreValue(SavedValue{HKCU, shared.Path, shared.Name, false, 0, 0, "", {}}));
  const Tweak& copilot = *findTweak("copilot");
  const Tweak& recall = *findTweak("recall");
  ASSERT_FALSE(copilot.Apply());
  ASSERT_FALSE(recall.Apply());
  ASSERT_FALSE(copilot.Undo());
  EXPECT_FALSE(rawRead(HKCU, shared.Path, shared.Name).found);
  EXPECT_FALSE(recall.IsOn());
  EXPECT_TRUE(hasBackup("recall"));
  ASSERT_FALSE(recall.Undo());
  // recall found the value copilot had written; undoing copilot handed it what copilot had
  // found, so the value the user never had stays absent
  EXPECT_FALSE(rawRead(HKCU, shared.Path, shared.Name).found);

  const RegChange siuf = dw(HKCU, "Software\\Microsoft\\Siuf\\Rules", "NumberOfSIUFInPeriod", 0);
  RestoreGuard siufGuard({siuf});
  rawWriteDword(HKCU, siuf.Path, siuf.Name, 3);
  ASSERT_FALSE(findTweak("tailored")->Apply());
  ASSERT_FALSE(findTweak("feedback")->Apply());
  ASSERT_FALSE(findTweak("feedback")->Undo());
  EXPECT_EQ(rawDword(rawRead(HKCU, siuf.Path, siuf.Name)), 0u);  // what tailored had written
  EXPECT_TRUE(findTweak("tailored")->IsOn());
  ASSERT_FALSE(findTweak("tailored")->Undo());
  EXPECT_EQ(rawDword(rawRead(HKCU, siuf.Path, siuf.Name)), 3u);
}

TEST_F(Catalogue, TelemetryPutsBackDiagTracksStartType) {
  FakeServices diagTrack({"DiagTrack"});
  RestoreGuard guard({dw(HKLM, servicePath("DiagTrack"), "Start", 0)});
  rawWriteDword(HKLM, servicePath("DiagTrack"), "Start", 2);
  const Tweak& telemetry = *findTweak("telemetry");
  EXPECT_EQ(serviceNamesOf(telemetry), std::vector<std::string>{"DiagTrack"});
  ASSERT_FALSE(telemetry.Apply());
  EXPECT_EQ(rawDword(rawRead(HKLM, servicePath("DiagTrack"), "Start")), 4u);
  ASSERT_FALSE(telemetry.Undo());
  EXPECT_EQ(rawDword(rawRead(HKLM, servicePath("DiagTrack"), "Start")), 2u);
}

TEST_F(Catalogue, NumbersAreWrittenAsNumbers) {
  struct Case {
    const char* id;
    uint32_t value;
  } cases[] = {{"lastaccess", 2147483649u}, {"netthrottle", 4294967295u}, {"prioritysep", 38}};
  for (const Case& c : cases) {
    const Tweak& t = *findTweak(c.id);
    const RegChange change = t.Changes().front();
    ASSERT_FALSE(t.Apply());
    RawValue v = rawRead(change.Root, change.Path, change.Name);
    EXPECT_EQ(v.type, 4u) << c.id;
    EXPECT_EQ(rawDword(v), c.value) << c.id;
    ASSERT_FALSE(t.Undo());
  }
}

TEST_F(Catalogue, NothingToChangeMeansNotAvailable) {
  Tweak unsealed = sealedTweak({"notinthetable", "x", 0, false, "", "x"});
  EXPECT_FALSE(unsealed.Available());
  EXPECT_EQ(unsealed.Apply().message(), "nothing to change on this PC");

  FakeNetwork network;
  network.addInterface(kGuid, "10.0.0.5", "");
  network.addAdapter("9951", kGuid, {"*SpeedDuplex"});
  for (const char* id : {"niceee", "nicirq", "nicwake"}) {
    EXPECT_FALSE(findTweak(id)->Available()) << id;
    EXPECT_EQ(findTweak(id)->Apply().message(), "nothing to change on this PC") << id;
  }
  EXPECT_FALSE(hasBackup("niceee"));
}

TEST_F(Catalogue, ServiceTweaksFollowWhatIsInstalled) {
  for (const char* name : {"PrintNotify", "WdiServiceHost", "WdiSystemHost"})
    if (rawKeyExists(HKLM, servicePath(name))) GTEST_SKIP() << name << " exists in this prefix";
  FakeServices spooler({"Spooler"}, 2);
  RestoreGuard guard({dw(HKLM, servicePath("Spooler"), "Start", 0)});
  const Tweak& print = *findTweak("svc_print");
  ASSERT_EQ(print.Changes().size(), 1u);
  const uint32_t before = rawDword(rawRead(HKLM, servicePath("Spooler"), "Start"));
  ASSERT_FALSE(print.Apply());
  ASSERT_FALSE(print.Undo());
  EXPECT_EQ(rawDword(rawRead(HKLM, servicePath("Spooler"), "Start")), before);
  EXPECT_FALSE(rawKeyExists(HKLM, servicePath("PrintNotify")));

  // A service installed after the first apply joins the entry; the first one keeps its value.
  FakeServices dps({"DPS"}, 2);
  const Tweak& diag = *findTweak("svc_dps");
  ASSERT_FALSE(diag.Apply());
  FakeServices host({"WdiServiceHost"}, 3);
  ASSERT_FALSE(diag.Apply());
  auto entry = findBackup("svc_dps");
  ASSERT_EQ(entry->Values.size(), 2u);
  EXPECT_EQ(entry->Values[0].DW, 2u);
  EXPECT_EQ(entry->Values[1].Path, servicePath("WdiServiceHost"));
  EXPECT_EQ(entry->Values[1].DW, 3u);
  ASSERT_FALSE(diag.Undo());
  EXPECT_EQ(rawDword(rawRead(HKLM, servicePath("DPS"), "Start")), 2u);
  EXPECT_EQ(rawDword(rawRead(HKLM, servicePath("WdiServiceHost"), "Start")), 3u);
}

TEST_F(Catalogue, ServiceNamesWithSpacesAndDotsAreKeyNames) {
  FakeServices helpers({"Razer Game Manager Service", "MSI_Center_Service",
                        "diagnosticshub.standardcollector.service"});
  EXPECT_EQ(serviceNamesOf(*findTweak("svc_razer")),
            (std::vector<std::string>{"Razer Game Manager Service", "MSI_Center_Service"}));
  EXPECT_EQ(serviceNamesOf(*findTweak("svc_diaghub")),
            std::vector<std::string>{"diagnosticshub.standardcollector.service"});
  EXPECT_TRUE(serviceNamesOf(*findTweak("visualfx")).empty());
}
