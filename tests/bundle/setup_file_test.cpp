// Setup files through the system's real save and open dialogs: what is written, what is read
// back, and files that are not ours.
#include <gtest/gtest.h>

#include "base/files.h"
#include "base/text.h"
#include "core/activity.h"
#include "tests/support/dialogs.h"
#include "tests/support/fixtures.h"
#include "tests/support/tweak_engine.h"
#include "tests/support/registry.h"
#include "bundle/setup_file.h"
#include "tweaks/tweak_list.h"

using namespace tweaks;
using namespace bundle;
using namespace tweaktest;

namespace {

using Ids = std::vector<std::string>;

class SetupFiles : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    key_ = std::make_unique<TestKey>("Setup");
    const auto on = [&](const std::string& id) { return dw("HKCU", key_->path(), id, 1); };
    setTweakList({registryTweak("alpha", {on("alpha")}),
                  registryTweak("gamemode", {on("gamemode")}), registryTweak("beta", {on("beta")}),
                  registryTweak("empty", {})});
  }
  void TearDown() override {
    base::removeTree(folder());
    key_.reset();
    EngineTest::TearDown();
  }
  static std::string folder() { return testsupport::testRoot() + "\\setups"; }
  std::unique_ptr<TestKey> key_;
};

base::Result<std::string> saveAs(const std::string& path) {
  return testsupport::withDialog<base::Result<std::string>>(
      "Save your Tessarune setup", [] { return exportSetup(sys::dialogOwnedBy(nullptr)); },
      [&](HWND__* dialog) { testsupport::chooseInDialog(dialog, path); });
}

base::Result<importPreview> load(const std::string& path) {
  return testsupport::withDialog<base::Result<importPreview>>(
      "Load a Tessarune setup", [] { return importSetup(sys::dialogOwnedBy(nullptr)); },
      [&](HWND__* dialog) { testsupport::chooseInDialog(dialog, path); });
}

}  // namespace

TEST_F(SetupFiles, SavingWritesTheTweaksOnNowAndLoadingGivesThemBack) {
  ASSERT_FALSE(findTweak("beta")->Apply());
  rawWriteDword("HKCU", key_->path(), "gamemode", 1);
  base::makeDirs(folder());
  const std::string path = folder() + "\\Mine.tessarune";
  const base::Result<std::string> saved = saveAs(path);
  ASSERT_FALSE(saved.error) << saved.error.message();
  EXPECT_TRUE(base::equalFold(saved.value, path)) << saved.value;

  const base::Json file = base::decode(testsupport::readText(path)).value;
  Ids keys;
  for (const auto& item : file.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (Ids{"app", "version", "saved", "tweaks"}));
  EXPECT_EQ(file["app"], "Tessarune");
  EXPECT_EQ(file["version"], "3.9.3");
  EXPECT_EQ(file["tweaks"], base::Json::array({"gamemode", "beta"}));
  EXPECT_NE(testsupport::readText(path).find("\n  \"tweaks\": [\n    \"gamemode\","),
            std::string::npos);
  const auto log = core::readActivity();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().action + ": " + log.front().detail,
            "Saved setup: 2 tweaks to Mine.tessarune");

  testsupport::writeText(path, R"({"app":"Tessarune","tweaks":["beta","gone","alpha","beta",7]})");
  const base::Result<importPreview> loaded = load(path);
  ASSERT_FALSE(loaded.error) << loaded.error.message();
  EXPECT_TRUE(base::equalFold(loaded.value.path, path));
  EXPECT_EQ(loaded.value.tweaks, (Ids{"beta", "alpha"}));  // each id once, where it first stands
}

TEST_F(SetupFiles, CancellingEitherDialogDoesNothing) {
  const auto saved = testsupport::withDialog<base::Result<std::string>>(
      "Save your Tessarune setup", [] { return exportSetup(sys::dialogOwnedBy(nullptr)); },
      testsupport::cancelDialog);
  EXPECT_FALSE(saved.error);
  EXPECT_EQ(saved.value, "");
  const auto loaded = testsupport::withDialog<base::Result<importPreview>>(
      "Load a Tessarune setup", [] { return importSetup(sys::dialogOwnedBy(nullptr)); },
      testsupport::cancelDialog);
  EXPECT_FALSE(loaded.error);
  EXPECT_EQ(base::encode(base::Json(loaded.value)), R"({"path":"","tweaks":[]})");
}

TEST_F(SetupFiles, AFileThatIsNotOursIsRefused) {
  base::makeDirs(folder());
  const std::string path = folder() + "\\other.tessarune";
  for (const char* text : {R"({"app":"tessarune","tweaks":["alpha"]})", "not json",
                           R"(["Tessarune"])", R"({"app":"Tessarune","tweaks":"alpha"})"}) {
    SCOPED_TRACE(text);
    testsupport::writeText(path, text);
    EXPECT_EQ(load(path).error.message(), "that isn't a Tessarune setup file");
  }
}

// A file far larger than any setup file is refused before it is read, even when it would
// parse: a huge one would otherwise be read whole into memory.
TEST_F(SetupFiles, AnOversizeFileIsRefusedUnread) {
  base::makeDirs(folder());
  const std::string path = folder() + "\\big.tessarune";
  testsupport::writeText(
      path, R"({"app":"Tessarune","tweaks":["alpha"]})" + std::string(2 * 1024 * 1024, ' '));
  EXPECT_EQ(load(path).error.message(), "that file is too large to be a Tessarune setup file");
}

TEST_F(SetupFiles, WithNothingOnTheListIsEmptyNotNull) {
  EXPECT_EQ(base::encode(base::Json(currentSetup().tweaks)), "[]");
}
