// Putting everything back: the preview's counts, the rows and their order, the tweaks Windows
// has on from the start, and values that several records hold.
#include <gtest/gtest.h>

#include <windows.h>

#include "base/files.h"
#include "base/utf.h"
#include "boost/timer.h"
#include "core/activity.h"
#include "games/fortnite.h"
#include "games/minecraft.h"
#include "games/options.h"
#include "games/user_file.h"
#include "net/dns.h"
#include "system/interfaces.h"
#include "tests/support/fixtures.h"
#include "tests/support/tweak_engine.h"
#include "tests/support/adapters.h"
#include "tests/support/registry.h"
#include "system/backups.h"
#include "bundle/revert.h"
#include "tweaks/tweak_list.h"

using namespace tweaks;
using namespace bundle;
using namespace tweaktest;

namespace {

constexpr const char* kGuid = "{7e1f0000-0000-4000-8000-00000000a11e}";
constexpr const char* kPerfOptions =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\"
    "revertgame.exe\\PerfOptions";

std::vector<std::string> names(const std::vector<base::result>& rows) {
  std::vector<std::string> out;
  for (const base::result& r : rows) out.push_back(r.name);
  return out;
}

std::string lastActivity() {
  auto lines = core::readActivity();
  return lines.empty() ? "" : lines.front().action + ": " + lines.front().detail;
}

// A tweak that Windows or a policy keeps on: undoing it reports success and changes nothing.
Tweak forcedTweak(const std::string& id) {
  Tweak t;
  t.ID = id;
  t.Name = "Tweak " + id;
  t.ApplyFn = [] { return base::Error(); };
  t.UndoFn = [](const std::optional<TweakBackup>&) { return base::Error(); };
  t.StatusFn = [] { return TweakStatus(true); };
  return t;
}

class RevertAll : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    key_ = std::make_unique<TestKey>("Revert");
    removeGameFiles();
  }
  void TearDown() override {
    if (boost::timerRequested()) boost::setTimerRes(false);
    removeGameFiles();
    rawDeleteTree("HKLM", base::dirOf(kPerfOptions));
    key_.reset();
    EngineTest::TearDown();
  }
  static void removeGameFiles() {
    if (base::pathExists(games::fnConfigPath())) games::lockFortnite(false);
    for (const std::string& file : {games::fnConfigPath(), games::fnBackupPath(),
                                    games::mcBackupPath(), games::mcOptionsPath()})
      DeleteFileW(base::utf16(file).c_str());
  }
  RegChange value(const std::string& name, uint32_t number) const {
    return dw("HKCU", key_->path(), name, number);
  }
  uint32_t read(const std::string& name) const {
    return rawDword(rawRead("HKCU", key_->path(), name));
  }
  std::unique_ptr<TestKey> key_;
};

}  // namespace

// Nothing of ours to put back: Windows' own "on" tweaks are left as they are.
TEST_F(RevertAll, WithNothingChangedRevertsNothing) {
  rawWriteDword("HKCU", key_->path(), "game", 1);
  setTweakList(
      {registryTweak("gamemode", {value("game", 1)}), registryTweak("off", {value("off", 1)})});
  const base::revertPreview preview = previewRevert();
  EXPECT_EQ(preview.total, 0);
  EXPECT_EQ(preview.unsaved, 0);
  EXPECT_TRUE(revertEverything().empty());
  EXPECT_EQ(lastActivity(), "Reverted everything: 0 of 0 changes restored");
  EXPECT_EQ(read("game"), 1u);
}

TEST_F(RevertAll, PreviewCountsEachKindOfChange) {
  rawWriteDword("HKCU", key_->path(), "unsaved", 1);
  rawWriteDword("HKCU", key_->path(), "stock", 1);
  setTweakList({registryTweak("saved", {value("saved", 1)}),
                registryTweak("unsaved", {value("unsaved", 1)}),
                registryTweak("pointerspeed", {value("stock", 1)}),
                registryTweak("off", {value("off", 1)})});
  ASSERT_FALSE(findTweak("saved")->Apply());
  changeBackups([](BackupMap& store) {
    store["game:priority:c:\\games\\a.exe"];
    store["game:gpu:c:\\games\\a.exe"];
    store["nvfn:lod"];
  });
  testsupport::writeText(games::fnConfigPath(),
                         "[/Script/FortniteGame.FortniteGameUserSettings]\n");
  ASSERT_FALSE(games::setReadOnly(games::fnConfigPath(), true));
  testsupport::writeText(games::mcBackupPath(), "fancyGraphics:true\n");

  const base::revertPreview p = previewRevert();
  EXPECT_EQ(base::encode(base::Json(p)),
            R"({"tweaks":1,"gameOptions":2,"dns":false,"fortnite":true,"fortniteRunning":false,)"
            R"("timer":false,"nvidia":true,"potato":1,"unsaved":1,"total":7,"others":0,)"
            R"("otherAccounts":[]})");
}

TEST_F(RevertAll, PutsBackEveryPartInItsOrderWithARowEach) {
  FakeNetwork network;
  network.addInterface(kGuid, "192.168.1.20", "");
  rawWriteText("HKLM", sys::interfaceKey(kGuid), "NameServer", REG_SZ, "9.9.9.9");
  rawWriteDword("HKCU", key_->path(), "saved", 5);
  rawWriteDword("HKCU", key_->path(), "unsaved", 1);
  rawWriteDword("HKCU", key_->path(), "stock", 1);
  // The per-game option's own value: a record puts back nothing else.
  const RegChange fso = *games::optionChange("c:\\games\\x\\game.exe", "nofso");
  ASSERT_FALSE(writeChange(fso));
  setTweakList({registryTweak("saved", {value("saved", 1)}),
                registryTweak("unsaved", {value("unsaved", 1)}), forcedTweak("forced"),
                registryTweak("boostmode", {value("stock", 1)})});
  ASSERT_FALSE(findTweak("saved")->Apply());
  changeBackups([&](BackupMap& store) {
    store["game:nofso:c:\\games\\x\\game.exe"].Values = {
        SavedValue{fso.Root, fso.Path, fso.Name, false, 0, 0, "", {}}};
    store["game:odd"];
    store[net::kDnsBackupKey].Extra = {{kGuid, "192.168.1.1"}};
  });
  testsupport::writeText(games::fnConfigPath(),
                         "[/Script/FortniteGame.FortniteGameUserSettings]\n");
  ASSERT_FALSE(games::setReadOnly(games::fnConfigPath(), true));
  testsupport::writeText(games::mcOptionsPath(), "renderDistance:2\n");
  testsupport::writeText(games::mcBackupPath(), "renderDistance:12\n");
  ASSERT_FALSE(boost::setTimerRes(true).error);

  const std::vector<base::result> rows = revertEverything();
  EXPECT_EQ(
      names(rows),
      (std::vector<std::string>{
          "Tweak saved", "Tweak unsaved (reset to Windows default)",
          "Tweak forced (reset to Windows default)", "Tweak forced (reset to Windows default)",
          "Game boost: game.exe (fullscreen)", "Game boost", "DNS", "Unlock Fortnite settings file",
          "Minecraft graphics settings", "0.5 ms timer resolution"}));
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_TRUE(rows[2].ok);
  EXPECT_FALSE(rows[3].ok);
  EXPECT_EQ(rows[3].error,
            "still on: Windows or another program keeps this setting. Restart and revert again");
  int ok = 0;
  for (const base::result& r : rows) ok += r.ok ? 1 : 0;
  EXPECT_EQ(ok, 9) << base::encode(base::Json(rows));
  EXPECT_EQ(lastActivity(), "Reverted everything: 9 of 10 changes restored");

  EXPECT_EQ(read("saved"), 5u);
  EXPECT_FALSE(rawRead("HKCU", key_->path(), "unsaved").found);  // a value of no known default
  EXPECT_EQ(read("stock"), 1u);
  EXPECT_FALSE(rawRead(fso.Root, fso.Path, fso.Name).found);
  EXPECT_EQ(rawText(rawRead("HKLM", sys::interfaceKey(kGuid), "NameServer")), "192.168.1.1");
  EXPECT_FALSE(games::isReadOnly(games::fnConfigPath()));
  EXPECT_NE(testsupport::readText(games::mcOptionsPath()).find("renderDistance:12"),
            std::string::npos);
  EXPECT_FALSE(boost::timerRequested());
  EXPECT_EQ(base::encode(base::Json(backupsSnapshot())), "{}");
  // Only the tweak Windows keeps on is left to count.
  EXPECT_EQ(previewRevert().unsaved, 1);
  EXPECT_EQ(previewRevert().total, 1);
}

// Several records of one value, made in an order that undoing in catalogue order would get
// wrong: after revert everything each value is what it was before the first change.
TEST_F(RevertAll, AValueSeveralRecordsHoldEndsAsBeforeTheFirstChange) {
  FakeNetwork network;
  network.addInterface(kGuid, "192.168.1.20", "");
  rawWriteText("HKLM", sys::interfaceKey(kGuid), "NameServer", REG_SZ, "10.0.0.1");
  rawWriteDword("HKCU", key_->path(), "shared", 7);
  rawWriteDword("HKLM", kPerfOptions, "CpuPriorityClass", 2);
  const std::string exe = testsupport::testRoot() + "\\revert\\RevertGame.exe";
  testsupport::writeText(exe, "MZ");
  setTweakList(
      {registryTweak("first", {value("shared", 1)}), registryTweak("second", {value("shared", 2)}),
       registryTweak("priority", {dw("HKLM", kPerfOptions, "CpuPriorityClass", 3)}),
       registryTweak("dns", {sz("HKLM", sys::interfaceKey(kGuid), "NameServer", "1.1.1.1")})});
  ASSERT_FALSE(findTweak("first")->Apply());
  ASSERT_FALSE(findTweak("second")->Apply());
  // Undoing one alone puts back what that change found.
  ASSERT_FALSE(findTweak("second")->Undo());
  EXPECT_EQ(read("shared"), 1u);
  ASSERT_FALSE(findTweak("second")->Apply());
  ASSERT_FALSE(findTweak("priority")->Apply());
  ASSERT_FALSE(games::setGameOption(exe, "priority", true));
  ASSERT_FALSE(findTweak("dns")->Apply());
  ASSERT_FALSE(net::setDNS("google", net::dnsProviders()));

  for (const base::result& r : revertEverything()) EXPECT_TRUE(r.ok) << r.name << ": " << r.error;
  EXPECT_EQ(read("shared"), 7u);
  EXPECT_EQ(rawDword(rawRead("HKLM", kPerfOptions, "CpuPriorityClass")), 2u);
  EXPECT_EQ(rawText(rawRead("HKLM", sys::interfaceKey(kGuid), "NameServer")), "10.0.0.1");
  base::removeTree(testsupport::testRoot() + "\\revert");
}

// Two tweaks that set one value, the second applied while the first is on: whatever order they
// are put back in, alone or by revert everything, the value ends as the user had it, absent or
// not. Undoing the first alone hands what it saved to the second.
TEST_F(RevertAll, ASharedValueEndsAsTheUserHadItInEveryOrder) {
  enum Step { undoFirst, undoSecond, revertAll };
  const std::vector<std::pair<const char*, std::vector<Step>>> orders = {
      {"first, then second", {undoFirst, undoSecond}},
      {"first, then revert everything", {undoFirst, revertAll}},
      {"second, then first", {undoSecond, undoFirst}},
      {"revert everything", {revertAll}},
  };
  setTweakList({registryTweak("copilot", {value("shared", 1)}),
                registryTweak("recall", {value("shared", 1)})});
  for (const std::optional<uint32_t> before : {std::optional<uint32_t>(), std::optional(7u)}) {
    for (const auto& [name, steps] : orders) {
      const std::string label = std::string(name) + (before ? ", value 7 before" : ", no value");
      if (before) {
        rawWriteDword("HKCU", key_->path(), "shared", *before);
      } else {
        rawDeleteValue("HKCU", key_->path(), "shared");
      }
      ASSERT_FALSE(findTweak("copilot")->Apply()) << label;
      ASSERT_FALSE(findTweak("recall")->Apply()) << label;
      for (const Step step : steps) {
        if (step == revertAll) {
          for (const base::result& r : revertEverything()) EXPECT_TRUE(r.ok) << label << r.name;
        } else {
          EXPECT_FALSE(findTweak(step == undoFirst ? "copilot" : "recall")->Undo()) << label;
        }
      }
      const RawValue now = rawRead("HKCU", key_->path(), "shared");
      EXPECT_EQ(now.found, before.has_value()) << label;
      if (before && now.found) {
        EXPECT_EQ(rawDword(now), *before) << label;
      }
      EXPECT_EQ(base::encode(base::Json(backupsSnapshot())), "{}") << label;
    }
  }
}

// A tweak whose restore fails keeps its backup: the second pass neither deletes it nor undoes
// the tweak again, and its one row tells why.
TEST_F(RevertAll, ARestoreThatFailsKeepsItsBackup) {
  int undone = 0;
  Tweak stuck = forcedTweak("stuck");
  stuck.UndoFn = [&](const std::optional<TweakBackup>& entry) {
    ++undone;
    return entry ? base::Error("couldn't put back the power plan") : base::Error();
  };
  setTweakList({stuck});
  changeBackups([](BackupMap& store) { store["stuck"].Extra = {{"plan", "balanced"}}; });

  const std::vector<base::result> rows = revertEverything();
  ASSERT_EQ(rows.size(), 1u) << base::encode(base::Json(rows));
  EXPECT_EQ(rows[0].name, "Tweak stuck");
  EXPECT_EQ(rows[0].error, "couldn't put back the power plan");
  EXPECT_EQ(undone, 1);
  ASSERT_TRUE(hasBackup("stuck"));
  EXPECT_EQ(findBackup("stuck")->Extra.at("plan"), "balanced");
  EXPECT_NE(backupText().find("balanced"), std::string::npos);
}
