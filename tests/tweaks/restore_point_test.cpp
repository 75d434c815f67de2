// The restore point through the PowerShell stand-in: Windows' 24-hour limit is lifted for the
// moment it takes and then put back as the user had it, and a refusal is PowerShell's first
// error line.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

#include "core/program.h"
#include "tests/tweaks/function_fixture.h"
#include "tests/support/registry.h"
#include "system/backups.h"
#include "tweaks/restore_point.h"

using namespace tweaks;
using namespace tweaktest;

namespace {

constexpr const char* kSystemRestore =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SystemRestore";
constexpr const char* kFrequency = "SystemRestorePointCreationFrequency";

class RestorePoint : public FunctionTest {
 protected:
  void SetUp() override {
    FunctionTest::SetUp();
    guard_ = std::make_unique<RestoreGuard>(
        std::vector<RegChange>{dw("HKLM", kSystemRestore, kFrequency, 0)},
        std::vector<RegChange>{dw("HKLM", kSystemRestore, kFrequency, 0)});
  }
  void TearDown() override {
    guard_.reset();
    FunctionTest::TearDown();
  }
  void setFrequency(std::optional<uint32_t> minutes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SystemRestore", 0,
                              nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (minutes) {
      const DWORD value = *minutes;
      RegSetValueExW(key, L"SystemRestorePointCreationFrequency", 0, REG_DWORD,
                     reinterpret_cast<const BYTE*>(&value), sizeof(value));
    } else {
      RegDeleteValueW(key, L"SystemRestorePointCreationFrequency");
    }
    RegCloseKey(key);
  }
  std::unique_ptr<RestoreGuard> guard_;
};

}  // namespace

TEST_F(RestorePoint, TwoInARowAreMadeAndTheLimitIsPutBackAsItWas) {
  for (const std::optional<uint32_t> before :
       {std::optional<uint32_t>(60), std::optional<uint32_t>()}) {
    SCOPED_TRACE(before ? "limit of 60 minutes" : "no limit set");
    setState("powershell", base::Json{{"memoryCompression", true},
                                      {"systemProtection", true},
                                      {"restorePoints", base::Json::array()}});
    setFrequency(before);
    ASSERT_FALSE(createRestorePoint());
    ASSERT_FALSE(createRestorePoint());
    const base::Json points = state("powershell")["restorePoints"];
    ASSERT_EQ(points.size(), 2u) << points.dump();
    for (const base::Json& point : points) {
      EXPECT_EQ(point["description"], core::copyMarker());
      EXPECT_EQ(point["frequency"], 0);
    }
    const RawValue after = rawRead("HKLM", kSystemRestore, kFrequency);
    EXPECT_EQ(after.found, before.has_value());
    if (before) {
      EXPECT_EQ(rawDword(after), *before);
    }
    EXPECT_FALSE(hasBackup("restorepoint:frequency"));
  }
}

TEST_F(RestorePoint, ARefusalIsPowerShellsFirstLineAndTheLimitStillGoesBack) {
  setState("powershell", base::Json{{"memoryCompression", true},
                                    {"systemProtection", false},
                                    {"restorePoints", base::Json::array()}});
  setFrequency(1440);
  const base::Error refused = createRestorePoint();
  EXPECT_EQ(refused.message(),
            "Checkpoint-Computer : The service cannot be started, either because it is disabled "
            "or because it has no enabled devices associated with it. (Exception from HRESULT: "
            "0x80070422)");
  EXPECT_EQ(rawDword(rawRead("HKLM", kSystemRestore, kFrequency)), 1440u);
  EXPECT_TRUE(state("powershell")["restorePoints"].empty());
}

TEST_F(RestorePoint, ALimitLeftLiftedByARunThatEndedGoesBackAtTheNextStart) {
  for (const std::optional<uint32_t> before :
       {std::optional<uint32_t>(1440), std::optional<uint32_t>()}) {
    SCOPED_TRACE(before ? "limit of a day" : "no limit set");
    // What a run leaves when it ends while PowerShell works: the limit lifted, its old state kept.
    setFrequency(before);
    TweakBackup kept;
    kept.Values.push_back(readSaved("HKLM", kSystemRestore, kFrequency).value);
    ASSERT_FALSE(changeBackups([&](BackupMap& store) { store["restorepoint:frequency"] = kept; }));
    setFrequency(0);

    putBackRestorePointLimit();
    const RawValue after = rawRead("HKLM", kSystemRestore, kFrequency);
    EXPECT_EQ(after.found, before.has_value());
    if (before) {
      EXPECT_EQ(rawDword(after), *before);
    }
    EXPECT_FALSE(hasBackup("restorepoint:frequency"));
  }
  // Nothing kept: a limit of the user's own is left alone.
  setFrequency(0);
  putBackRestorePointLimit();
  EXPECT_EQ(rawDword(rawRead("HKLM", kSystemRestore, kFrequency)), 0u);
}
