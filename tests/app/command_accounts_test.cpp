// A run as SYSTEM goes through every account's own settings. Wine runs as one account and
// never as SYSTEM, so the profiles are handed in: one account whose hive is loaded (signed
// in), one whose hive is only a file (signed out), and one whose file is missing.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/command_accounts.h"
#include "app/command_line.h"
#include "base/files.h"
#include "base/security.h"
#include "base/utf.h"
#include "system/account.h"
#include "system/backups.h"
#include "tests/support/fixtures.h"
#include "tests/support/tweak_engine.h"
#include "tweaks/tweak_list.h"

using namespace tweaktest;

namespace {

constexpr const char* kSignedIn = "S-1-5-21-1000-2000-3000-2001";
constexpr const char* kSignedOut = "S-1-5-21-1000-2000-3000-2002";
constexpr const char* kGone = "S-1-5-21-1000-2000-3000-2003";
constexpr const char* kPath = "Software\\TessaruneTests\\Profiles";

std::optional<uint32_t> hiveValue(const std::string& sid) {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueW(HKEY_USERS, base::utf16(sid + "\\" + kPath).c_str(), L"Hide", RRF_RT_REG_DWORD,
                   nullptr, &value, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

class Profiles : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    folder_.emplace("profiles");
    signedOutHive_ = folder_->file("NTUSER.DAT");
    for (const char* sid : {kSignedIn, kSignedOut})
      RegDeleteTreeW(HKEY_USERS, base::utf16(sid).c_str());
    // The signed-in account's hive is loaded; the signed-out one's is a file made from a key.
    HKEY made = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_USERS, base::utf16(std::string(kSignedIn) + "\\" + kPath).c_str(), 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(made);
    const std::wstring source = base::utf16(std::string(kSignedOut) + "-source");
    HKEY root = nullptr, inner = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_USERS, source.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &root, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExW(root, base::utf16(kPath).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &inner, nullptr),
              ERROR_SUCCESS);
    const DWORD own = 7;
    RegSetValueExW(inner, L"Hide", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&own), sizeof own);
    RegCloseKey(inner);
    base::enablePrivilege("SeBackupPrivilege");
    const LSTATUS saved = RegSaveKeyW(root, base::utf16(signedOutHive_).c_str(), nullptr);
    RegCloseKey(root);
    RegDeleteTreeW(HKEY_USERS, source.c_str());
    ASSERT_EQ(saved, ERROR_SUCCESS) << "Wine could not save a hive";
    tweaks::setTweakList({registryTweak("peruser", {sys::dw("HKCU", kPath, "Hide", 0)})});
  }
  void TearDown() override {
    sys::actForAccount("");
    RegDeleteTreeW(HKEY_USERS, base::utf16(kSignedIn).c_str());
    EngineTest::TearDown();
  }
  std::optional<testsupport::ScratchDir> folder_;
  std::string signedOutHive_;
};

TEST_F(Profiles, EveryAccountsOwnSettingsAreReachedAndOneThatCannotBeIsAFailure) {
  const std::vector<sys::userProfile> profiles = {
      {kSignedIn, folder_->file("unused.dat")},
      {kSignedOut, signedOutHive_},
      {kGone, folder_->file("missing\\NTUSER.DAT")},
  };
  std::vector<std::string> actedFor;
  std::vector<std::optional<uint32_t>> valuesSet;
  const int code = app::runForAccounts(profiles, [&] {
    actedFor.push_back(sys::userAccount());
    const bool failed = static_cast<bool>(tweaks::findTweak("peruser")->Apply());
    valuesSet.push_back(hiveValue(sys::userAccount()));
    return failed ? app::kSomeFailed : app::kRestart;
  });
  // The missing profile is a failure; the two others ran, each for its own account.
  EXPECT_EQ(code, app::kSomeFailed);
  EXPECT_EQ(actedFor, (std::vector<std::string>{kSignedIn, kSignedOut}));
  EXPECT_EQ(valuesSet, (std::vector<std::optional<uint32_t>>{0u, 0u}));
  EXPECT_EQ(hiveValue(kSignedIn), 0u);
  // The signed-out account's file was loaded for the run and unloaded again. (Windows writes a
  // loaded hive back to its file as it unloads it; Wine keeps the file as it was.)
  HKEY left = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_USERS, base::utf16(kSignedOut).c_str(), 0, KEY_READ, &left),
            ERROR_SUCCESS);
  if (left) RegCloseKey(left);
  // Each account's record is its own, with the value that account had.
  const base::Json records = base::decode(base::readFile(sys::backupFile()).value).value;
  EXPECT_EQ(records["peruser"]["account"], kSignedIn);
  const base::Json& other = records[std::string("peruser@") + kSignedOut];
  EXPECT_EQ(other["account"], kSignedOut);
  EXPECT_EQ(other["values"][0]["dw"], 7);
}

TEST_F(Profiles, OnlyTweaksOfPerUserSettingsActOncePerAccount) {
  tweaks::setTweakList(
      {registryTweak("peruser", {sys::dw("HKCU", kPath, "Hide", 0)}),
       registryTweak("mixed", {sys::dw("HKCU", kPath, "A", 0),
                               sys::dw("HKLM", "Software\\TessaruneTests", "B", 0)}),
       registryTweak("machine", {sys::dw("HKLM", "Software\\TessaruneTests", "C", 0)})});
  EXPECT_TRUE(app::perUserTweak("peruser"));
  EXPECT_FALSE(app::perUserTweak("mixed"));
  EXPECT_FALSE(app::perUserTweak("machine"));
  EXPECT_FALSE(app::perUserTweak("nosuchtweak"));
}

}  // namespace
