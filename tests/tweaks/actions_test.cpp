// The tweak actions through the bridge's dispatch, with their answers and activity lines.
#include <gtest/gtest.h>

#include "core/activity.h"
#include "app/bridge.h"
#include "tests/support/tweak_engine.h"
#include "tests/support/registry.h"
#include "system/backups.h"
#include "tweaks/tweak_list.h"

using namespace tweaks;
using namespace tweaktest;

namespace {

class TweakActions : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    key_ = std::make_unique<TestKey>("Actions");
    std::vector<Tweak> list;
    for (const char* id : {"one", "two", "three", "four"})
      list.push_back(registryTweak(id, {dw("HKCU", key_->path(), id, 1)}));
    list[3].Note = "careful";
    list.push_back(registryTweak("none", {}));
    setTweakList(std::move(list));
  }
  void TearDown() override {
    key_.reset();
    EngineTest::TearDown();
  }
  std::unique_ptr<TestKey> key_;
};

base::Reply call(const std::string& action, base::Json args) {
  return app::dispatchAction(action, args.get<base::RawArgs>());
}

std::string lastActivity() {
  auto lines = core::readActivity();
  return lines.empty() ? "" : lines.front().action + ": " + lines.front().detail;
}

}  // namespace

TEST_F(TweakActions, SetTweakChecksItsArguments) {
  EXPECT_EQ(call("setTweak", {"one"}).error.message(), "expected 2 arguments, got 1");
  EXPECT_EQ(call("setTweak", {"nope", true}).error.message(), "unknown tweak");
}

TEST_F(TweakActions, SetTweakSwitchesAndAnswersTheView) {
  base::Reply on = call("setTweak", {"two", true});
  ASSERT_FALSE(on.error);
  EXPECT_EQ(base::encode(on.result),
            R"({"id":"two","name":"Tweak two","desc":"","note":"","cat":0,"recommended":false,)"
            R"("on":true,"backed":true,"available":true,"advanced":false,"needsAdmin":false,)"
            R"("noEffect":"","limits":"","source":"","sourceUrl":""})");
  EXPECT_EQ(lastActivity(), "Turned on: Tweak two");
  base::Reply off = call("setTweak", {"two", false});
  EXPECT_EQ(off.result["on"], false);
  EXPECT_EQ(off.result["backed"], false);
  EXPECT_EQ(lastActivity(), "Turned off: Tweak two");

  base::Reply failed = call("setTweak", {"none", true});
  EXPECT_EQ(failed.error.message(), "nothing to change on this PC");
  EXPECT_EQ(failed.result["id"], "none");
  EXPECT_EQ(lastActivity(), "Turned off: Tweak two");
}

TEST_F(TweakActions, TweaksListsEveryViewInOrder) {
  ASSERT_FALSE(findTweak("three")->Apply());
  base::Reply r = call("tweaks", base::Json::array());
  ASSERT_EQ(r.result.size(), 5u);
  std::vector<std::string> ids;
  for (const auto& v : r.result) ids.push_back(v["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"one", "two", "three", "four", "none"}));
  EXPECT_EQ(r.result[2]["on"], true);
  EXPECT_EQ(r.result[2]["backed"], true);
  EXPECT_EQ(r.result[3]["advanced"], true);
  EXPECT_EQ(r.result[4]["available"], false);
}

TEST_F(TweakActions, ApplyManySkipsTweaksThatAreOnUnknownOrUnavailable) {
  ASSERT_FALSE(findTweak("two")->Apply());
  base::Reply r = call("applyMany", {{"one", "two", "three", "missing", "none", "one"}});
  ASSERT_FALSE(r.error);
  EXPECT_EQ(base::encode(r.result),
            R"([{"name":"Tweak one","ok":true},{"name":"Tweak three","ok":true}])");
  EXPECT_EQ(lastActivity(), "Applied tweaks: 2 tweaks turned on");

  base::Reply none = call("applyMany", {base::Json::array()});
  EXPECT_EQ(base::encode(none.result), "[]");
  EXPECT_EQ(lastActivity(), "Applied tweaks: 2 tweaks turned on");
}

TEST_F(TweakActions, UndoManyWithAnEmptyListUndoesEveryBackedTweakInCatalogueOrder) {
  for (const char* id : {"four", "one", "three"}) ASSERT_FALSE(findTweak(id)->Apply());
  ASSERT_FALSE(changeBackups([](BackupMap& s) { s["dnspicker"].Extra["x"] = "y"; }));
  base::Reply r = call("undoMany", {base::Json::array()});
  EXPECT_EQ(base::encode(r.result),
            R"([{"name":"Tweak one","ok":true},{"name":"Tweak three","ok":true},)"
            R"({"name":"Tweak four","ok":true}])");
  EXPECT_EQ(lastActivity(), "Undid tweaks: 3 tweaks restored to their original settings");
  EXPECT_TRUE(hasBackup("dnspicker"));
  EXPECT_FALSE(findTweak("one")->IsOn());

  for (const char* id : {"one", "two"}) ASSERT_FALSE(findTweak(id)->Apply());
  r = call("undoMany", base::Json::array({base::Json::array({"two", "missing"})}));
  EXPECT_EQ(base::encode(r.result), R"([{"name":"Tweak two","ok":true}])");
  EXPECT_TRUE(hasBackup("one"));
}
