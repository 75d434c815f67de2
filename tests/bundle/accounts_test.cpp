// One PC, several accounts: a record of per-user values belongs to the account whose hive it
// came from. A copy running as one account acts on its own records and the machine-wide ones,
// writes per-user values only into its own hive, and keeps every other account's records as
// they are. Wine has one account, so the tests stand two SIDs in for the running token's and
// give each a hive of its own under HKEY_USERS.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/utf.h"
#include "bundle/revert.h"
#include "system/account.h"
#include "system/backups.h"
#include "tests/support/fixtures.h"
#include "tests/support/registry.h"
#include "tests/support/tweak_engine.h"
#include "tweaks/tweak_list.h"

using namespace tweaktest;

namespace {

constexpr const char* kAnn = "S-1-5-21-1000-2000-3000-1001";
constexpr const char* kBen = "S-1-5-21-1000-2000-3000-1002";
constexpr const char* kPath = "Software\\TessaruneTests\\Accounts";

// The value as it stands in the account's own hive; nullopt when absent.
std::optional<uint32_t> hiveValue(const std::string& sid, const std::string& name) {
  DWORD value = 0, size = sizeof value;
  const std::wstring key = base::utf16(sid + "\\" + kPath);
  if (RegGetValueW(HKEY_USERS, key.c_str(), base::utf16(name).c_str(), RRF_RT_REG_DWORD, nullptr,
                   &value, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

void setHiveValue(const std::string& sid, const std::string& name, uint32_t value) {
  const std::wstring key = base::utf16(sid + "\\" + kPath);
  ASSERT_EQ(RegSetKeyValueW(HKEY_USERS, key.c_str(), base::utf16(name).c_str(), REG_DWORD, &value,
                            sizeof value),
            ERROR_SUCCESS);
}

class Accounts : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (const char* sid : {kAnn, kBen}) {
      RegDeleteTreeW(HKEY_USERS, base::utf16(sid).c_str());
      HKEY made = nullptr;
      ASSERT_EQ(RegCreateKeyExW(HKEY_USERS, base::utf16(std::string(sid) + "\\" + kPath).c_str(), 0,
                                nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
                ERROR_SUCCESS);
      RegCloseKey(made);
    }
    machine_ = std::make_unique<TestKey>("Accounts", "HKLM");
    tweaks::setTweakList({registryTweak("peruser", {sys::dw("HKCU", kPath, "Hide", 0)}),
                          registryTweak("machine", {sys::dw("HKLM", machine_->path(), "M", 1)})});
  }
  void TearDown() override {
    sys::actForAccount("");
    for (const char* sid : {kAnn, kBen}) RegDeleteTreeW(HKEY_USERS, base::utf16(sid).c_str());
    machine_.reset();
    EngineTest::TearDown();
  }
  static void actAs(const char* sid) { sys::actForAccount(sid); }
  static base::Json backupJson() {
    return base::decode(base::readFile(sys::backupFile()).value).value;
  }
  std::unique_ptr<TestKey> machine_;
};

TEST_F(Accounts, EachAccountsRevertPutsBackItsOwnValuesAndKeepsTheOthers) {
  setHiveValue(kAnn, "Hide", 7);  // Ann's own value; Ben has none
  actAs(kAnn);
  ASSERT_FALSE(tweaks::findTweak("peruser")->Apply());
  ASSERT_FALSE(tweaks::findTweak("machine")->Apply());
  EXPECT_EQ(hiveValue(kAnn, "Hide"), 0u);
  EXPECT_EQ(hiveValue(kBen, "Hide"), std::nullopt);

  // Ann's record makes nothing look on or backed for Ben; the machine-wide one is everyone's.
  actAs(kBen);
  EXPECT_FALSE(tweaks::findTweak("peruser")->IsOn());
  EXPECT_FALSE(sys::hasBackup("peruser"));
  EXPECT_TRUE(sys::hasBackup("machine"));
  ASSERT_FALSE(tweaks::findTweak("peruser")->Apply());
  EXPECT_EQ(hiveValue(kBen, "Hide"), 0u);
  const base::Json both = backupJson();
  EXPECT_EQ(both["peruser"]["account"], kAnn);
  EXPECT_EQ(both[std::string("peruser@") + kBen]["account"], kBen);
  EXPECT_FALSE(both["machine"].contains("account"));

  // Ben's preview names Ann's change as kept; Ann's account does not exist on this PC.
  const base::revertPreview preview = bundle::previewRevert();
  EXPECT_EQ(preview.tweaks, 2);
  EXPECT_EQ(preview.others, 1);
  EXPECT_EQ(
      preview.otherAccounts,
      std::vector<std::string>{std::string("an account no longer on this PC (") + kAnn + ")"});

  // Ben's revert: his hive and the machine-wide value go back; Ann's hive and record stay.
  for (const base::result& row : bundle::revertEverything()) EXPECT_TRUE(row.ok) << row.name;
  EXPECT_EQ(hiveValue(kBen, "Hide"), std::nullopt);
  EXPECT_EQ(hiveValue(kAnn, "Hide"), 0u);
  EXPECT_FALSE(rawRead("HKLM", machine_->path(), "M").found);
  const base::Json kept = backupJson();
  EXPECT_EQ(kept.size(), 1u) << kept.dump();
  EXPECT_EQ(kept["peruser"]["account"], kAnn);

  // Ann's own revert puts her value back, and nothing is left.
  actAs(kAnn);
  EXPECT_EQ(bundle::previewRevert().others, 0);
  for (const base::result& row : bundle::revertEverything()) EXPECT_TRUE(row.ok) << row.name;
  EXPECT_EQ(hiveValue(kAnn, "Hide"), 7u);
  EXPECT_EQ(backupJson(), base::Json::object());
}

// Records an earlier version wrote carry no account: the per-user ones are the account's that
// runs the program when it first reads them, and the file says so from then on.
TEST_F(Accounts, RecordsWithoutAnAccountBelongToTheFirstReaderAndAreStamped) {
  base::Json legacy = base::Json::object();
  legacy["machine"]["values"] = base::Json::array({{{"root", "HKLM"},
                                                    {"path", machine_->path()},
                                                    {"name", "M"},
                                                    {"existed", false},
                                                    {"type", 0}}});
  legacy["peruser"]["values"] = base::Json::array({{{"root", "HKCU"},
                                                    {"path", kPath},
                                                    {"name", "Hide"},
                                                    {"existed", true},
                                                    {"type", 4},
                                                    {"dw", 3}}});
  testsupport::writeText(sys::backupFile(), legacy.dump());
  actAs(kAnn);
  sys::loadBackups();
  const base::Json stamped = backupJson();
  EXPECT_EQ(stamped["peruser"]["account"], kAnn);
  EXPECT_FALSE(stamped["machine"].contains("account"));

  // Read by another account later, Ann's record stays hers.
  actAs(kBen);
  sys::loadBackups();
  EXPECT_FALSE(sys::hasBackup("peruser"));
  EXPECT_TRUE(sys::hasBackup("machine"));
  EXPECT_EQ(backupJson()["peruser"]["account"], kAnn);
}

}  // namespace
