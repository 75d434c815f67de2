// A backup.json someone else wrote: entries that name values their owner never changes (a
// service's ImagePath, an interface path that is no interface) are refused, write nothing and
// stay in the store, whether put back one by one or all at once.
#include <gtest/gtest.h>

#include "base/json.h"
#include "base/text.h"
#include "games/options.h"
#include "net/dns.h"
#include "tests/support/fixtures.h"
#include "tests/support/tweak_engine.h"
#include "tests/support/registry.h"
#include "system/backups.h"
#include "bundle/revert.h"
#include "tweaks/tweak_list.h"

using namespace tweaks;
using namespace bundle;
using namespace tweaktest;

namespace {

constexpr const char* kService = "SYSTEM\\CurrentControlSet\\Services\\TessaruneForeignTest";
constexpr const char* kGame = "c:\\games\\foreign.exe";

std::string quoted(const std::string& text) {
  return base::encode(base::Json(text));
}

// A saved value for the service's ImagePath: restoring it would run another program as SYSTEM.
std::string imagePathValue() {
  return base::strf(
      R"({"root":"HKLM","path":%s,"name":"ImagePath","existed":true,"type":2,"sz":"C:\\evil.exe"})",
      quoted(kService).c_str());
}

class ForeignBackup : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    rawWriteText("HKLM", kService, "ImagePath", sys::kRegExpandSz,
                 "C:\\Windows\\System32\\svchost.exe");
    rawWriteDword("HKCU", key.path(), "Own", 0);
    // The tweak's own value is off now; its record also names the service.
    setTweakList({registryTweak("owntweak", {dw("HKCU", key.path(), "Own", 1)})});
    const std::string own =
        base::strf(R"({"root":"HKCU","path":%s,"name":"Own","existed":true,"type":4,"dw":7})",
                   quoted(key.path()).c_str());
    testsupport::writeText(
        backupFile(),
        base::strf(R"({"owntweak":{"values":[%s,%s]},)"
                   R"(%s:{"values":[%s]},)"
                   R"("dnspicker":{"values":null,"extra":{"..\\..\\..\\Services\\x":"1.1.1.1"}}})",
                   own.c_str(), imagePathValue().c_str(),
                   quoted(games::optionBackupKey(kGame, "priority")).c_str(),
                   imagePathValue().c_str()));
    loadBackups();
    ASSERT_TRUE(hasBackup("owntweak"));
  }
  void TearDown() override {
    rawDeleteTree("HKLM", kService);
    EngineTest::TearDown();
  }
  void expectUntouched() {
    EXPECT_EQ(rawText(rawRead("HKLM", kService, "ImagePath")),
              "C:\\Windows\\System32\\svchost.exe");
    // Nothing of a refused record is put back, its own values included.
    EXPECT_EQ(rawDword(rawRead("HKCU", key.path(), "Own")), 0u);
    for (const std::string& entry :
         {std::string("owntweak"), games::optionBackupKey(kGame, "priority"),
          std::string(net::kDnsBackupKey)})
      EXPECT_TRUE(hasBackup(entry)) << entry;
  }
  TestKey key{"ForeignBackup"};
};

TEST_F(ForeignBackup, UndoRefusesARecordNamingAnotherValue) {
  const base::Error e = tweakList().front().Undo();
  EXPECT_TRUE(e.message().starts_with("refused: the backup names HKLM\\" + std::string(kService) +
                                      "\\ImagePath"))
      << e.message();
  expectUntouched();
}

TEST_F(ForeignBackup, RevertEverythingRefusesEachForeignRecordInItsRow) {
  const std::vector<base::result> rows = revertEverything();
  ASSERT_EQ(rows.size(), 3u);
  for (const base::result& row : rows) {
    EXPECT_FALSE(row.ok) << row.name;
    EXPECT_TRUE(row.error.starts_with("refused: ")) << row.name << ": " << row.error;
  }
  expectUntouched();
}

}  // namespace
