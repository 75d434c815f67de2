// Where each catalogue tweak takes effect: the rules checked against edition and build
// fixtures, the release read from the registry, and what the tweak list answers.
#include <gtest/gtest.h>

#include <map>

#include "app/bridge.h"
#include "tests/support/tweak_engine.h"
#include "tweaks/catalogue.h"
#include "tweaks/release.h"
#include "tweaks/scope.h"
#include "tweaks/tweak_list.h"
#include "tweaks/view.h"

using namespace tweaks;
using namespace tweaktest;

namespace {

constexpr unsigned kWin10_22H2 = 19045, kWin11_23H2 = 22631, kWin11_24H2 = 26100;

struct Fixture {
  const char* name;
  windowsRelease release;
};
const Fixture kFixtures[] = {
    {"10 Home", {edition::home, kWin10_22H2}},
    {"10 Pro", {edition::pro, kWin10_22H2}},
    {"10 Enterprise", {edition::enterprise, kWin10_22H2}},
    {"23H2 Home", {edition::home, kWin11_23H2}},
    {"23H2 Pro", {edition::pro, kWin11_23H2}},
    {"23H2 Enterprise", {edition::enterprise, kWin11_23H2}},
    {"24H2 Home", {edition::home, kWin11_24H2}},
    {"24H2 Pro", {edition::pro, kWin11_24H2}},
    {"24H2 Enterprise", {edition::enterprise, kWin11_24H2}},
};

// Every tweak and fixture not listed here takes full effect.
std::map<std::pair<std::string, std::string>, std::string> expectedNoEffect() {
  std::map<std::pair<std::string, std::string>, std::string> m;
  for (const char* f : {"10 Home", "10 Pro", "10 Enterprise"})
    m[{"widgets", f}] = "Needs Windows 11 or later";
  for (const char* f :
       {"10 Home", "10 Pro", "10 Enterprise", "23H2 Home", "23H2 Pro", "23H2 Enterprise"})
    m[{"recall", f}] = "Needs Windows 11 24H2 or later";
  m[{"consumer", "10 Home"}] = "No effect on Windows 10 Home";
  m[{"consumer", "10 Pro"}] = "No effect on Windows 10 Pro";
  for (const char* f : {"23H2 Home", "24H2 Home"}) {
    m[{"consumer", f}] = "No effect on Windows 11 Home";
    m[{"deferupdates", f}] = "No effect on Windows 11 Home";
  }
  for (const char* f : {"23H2 Pro", "24H2 Pro"}) m[{"consumer", f}] = "No effect on Windows 11 Pro";
  m[{"deferupdates", "10 Home"}] = "No effect on Windows 10 Home";
  return m;
}

class Scope : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    setTweakList(buildCatalogue());
  }
};

}  // namespace

TEST_F(Scope, EveryCatalogueTweakTakesEffectWhereItsDocumentationSays) {
  const auto expected = expectedNoEffect();
  for (const Tweak& t : tweakList()) {
    const tweakScope* scope = scopeOf(t.ID);
    for (const Fixture& f : kFixtures) {
      const scopeNote note = scope ? scopeOn(*scope, f.release) : scopeNote{};
      auto it = expected.find({t.ID, f.name});
      EXPECT_EQ(note.noEffect, it == expected.end() ? "" : it->second) << t.ID << " on " << f.name;
    }
  }
}

TEST_F(Scope, PartialEffectsAreSaidWithoutSkippingTheTweak) {
  const tweakScope& telemetry = *scopeOf("telemetry");
  for (const Fixture& f : kFixtures) {
    const scopeNote note = scopeOn(telemetry, f.release);
    EXPECT_EQ(note.noEffect, "") << f.name;
    const bool business = f.release.ed == edition::enterprise;
    EXPECT_EQ(note.limits.empty(), business) << f.name;
  }
  EXPECT_EQ(scopeOn(telemetry, {edition::pro, kWin11_23H2}).limits,
            "On Windows 11 Pro, Windows treats the lowest level as Required: only the DiagTrack "
            "service is turned off");
  EXPECT_EQ(scopeOn(*scopeOf("copilot"), {edition::enterprise, kWin11_24H2}).limits,
            "Doesn't cover the newer Copilot app");
  EXPECT_EQ(scopeOn(*scopeOf("norestart"), {edition::home, kWin10_22H2}).limits,
            "Only acts when automatic updates install on a schedule");
}

TEST_F(Scope, AnUnknownEditionOrBuildRulesNothingOut) {
  for (const char* id : {"consumer", "deferupdates", "widgets", "recall"}) {
    EXPECT_EQ(scopeOn(*scopeOf(id), {edition::unknown, 0}).noEffect, "") << id;
    EXPECT_EQ(scopeOn(*scopeOf(id), {edition::unknown, kWin11_24H2}).noEffect, "") << id;
  }
  EXPECT_EQ(scopeOn(*scopeOf("consumer"), {edition::home, 0}).noEffect,
            "No effect on Windows Home");
  EXPECT_EQ(scopeOn(*scopeOf("recall"), {edition::home, 0}).noEffect, "");
}

TEST(Release, EditionComesFromEditionIdThenProductName) {
  struct Case {
    const char *id, *product;
    edition want;
  } cases[] = {
      {"Core", "Windows 10 Pro", edition::home},  // EditionID wins
      {"CoreSingleLanguage", "", edition::home},
      {"Professional", "", edition::pro},
      {"ProfessionalWorkstation", "", edition::pro},
      {"EnterpriseS", "", edition::enterprise},
      {"Education", "", edition::education},
      {"ServerStandard", "", edition::unknown},
      {"ProfessionalEducation", "", edition::unknown},
      {"", "Windows 10 Home", edition::home},
      {"", "Windows 10 Pro", edition::pro},
      {"", "Windows 10 Enterprise LTSC 2021", edition::enterprise},
      {"", "Windows 10 Pro Education", edition::unknown},
      {"", "Windows 10 Professional", edition::unknown},
      {"", "Microsoft Windows 10", edition::unknown},
      {"", "", edition::unknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(editionFrom(c.id, c.product), c.want) << c.id << " / " << c.product;
}

TEST(Release, BuildIsReadOnlyFromPlainDigits) {
  EXPECT_EQ(buildFrom("22631"), 22631u);
  EXPECT_EQ(buildFrom("19045"), 19045u);
  EXPECT_EQ(buildFrom(""), 0u);
  EXPECT_EQ(buildFrom("22631.1"), 0u);
  EXPECT_EQ(buildFrom("-1"), 0u);
  EXPECT_EQ(buildFrom("99999999999"), 0u);
}

namespace {

const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// Sets values of the Windows version key for one test and puts every one back after it.
class VersionValues {
 public:
  void set(const RegChange& change) {
    saved_.push_back(readValue(change.Root, change.Path, change.Name));
    EXPECT_FALSE(writeChange(change));
  }
  ~VersionValues() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) EXPECT_FALSE(restoreValue(*it));
  }

 private:
  std::vector<SavedValue> saved_;
};

const base::Json* viewOf(const base::Json& list, const std::string& id) {
  for (const auto& v : list)
    if (v["id"] == id) return &v;
  return nullptr;
}

}  // namespace

TEST_F(Scope, TheTweakListAnswersTheReasonsForThisPcAfterEveryOtherField) {
  VersionValues values;
  values.set(sz("HKLM", kCurrentVersion, "EditionID", "Core"));
  values.set(sz("HKLM", kCurrentVersion, "CurrentBuildNumber", "22631"));
  const windowsRelease release = currentRelease();
  EXPECT_EQ(release.ed, edition::home);
  EXPECT_EQ(release.build, 22631u);

  base::Reply r = app::dispatchAction("tweaks", {});
  ASSERT_FALSE(r.error);
  const base::Json& consumer = *viewOf(r.result, "consumer");
  std::vector<std::string> keys;
  for (auto it = consumer.begin(); it != consumer.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "desc", "note", "cat", "recommended",
                                            "on", "backed", "available", "advanced", "needsAdmin",
                                            "noEffect", "limits", "source", "sourceUrl"}));
  EXPECT_EQ(consumer["noEffect"], "No effect on Windows 11 Home");
  EXPECT_EQ(consumer["source"], "Policy CSP Experience/AllowWindowsConsumerFeatures");
  EXPECT_EQ(consumer["sourceUrl"],
            "https://learn.microsoft.com/windows/client-management/mdm/"
            "policy-csp-experience#allowwindowsconsumerfeatures");
  EXPECT_EQ((*viewOf(r.result, "recall"))["noEffect"], "Needs Windows 11 24H2 or later");
  EXPECT_EQ((*viewOf(r.result, "visualfx"))["noEffect"], "");
  EXPECT_EQ((*viewOf(r.result, "visualfx"))["source"], "");

  values.set(sz("HKLM", kCurrentVersion, "EditionID", "Enterprise"));
  r = app::dispatchAction("tweaks", {});
  EXPECT_EQ((*viewOf(r.result, "consumer"))["noEffect"], "");
}

// Win32PrioritySeparation 2 is Windows' own setting and acts as 0x26 does; another value is
// the user's own and the tweak changes it.
TEST_F(Scope, WindowsDefaultShowsWhileThePcHoldsIt) {
  const Tweak& t = *findTweak("prioritysep");
  const RegChange change = t.Changes().front();
  VersionValues values;
  struct Case {
    uint32_t value;
    const char* want;
  } cases[] = {{2, "Windows' default"}, {38, "Windows' default"}, {24, ""}};
  for (const Case& c : cases) {
    values.set(dw(change.Root, change.Path, change.Name, c.value));
    EXPECT_EQ(toView(t).noEffect, c.want) << c.value;
  }
  EXPECT_EQ(toView(*findTweak("mmcss")).noEffect, "");
}
