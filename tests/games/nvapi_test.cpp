// The NVIDIA access layer against the driver stand-in in the prefix's system folder (standing
// for nvapi64.dll of NVIDIA's display driver): each way loading, looking up and opening can
// fail gives its own message, the library is taken from the system folder only, and every
// session opened is destroyed again.
#include "games/nvapi.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "base/utf.h"
#include "games/nvsettings.h"
#include "tests/games/nv_driver.h"

namespace games {
namespace {

using nvtest::Driver;

bool copyOver(const std::string& from, const std::string& to) {
  return CopyFileW(base::utf16(from).c_str(), base::utf16(to).c_str(), FALSE) != 0;
}

// Puts the stand-in back in the system folder whatever a test did to it.
class NvLoading : public testing::Test {
 protected:
  void SetUp() override { nvForget(); }
  void TearDown() override {
    nvForget();
    copyOver(nvtest::buildFile("nvapi-standin.dll"), nvtest::systemLibrary());
    DeleteFileW(base::utf16(nvtest::buildFile("nvapi64.dll")).c_str());
  }
  Driver driver;
};

TEST_F(NvLoading, EachLoadFailureHasItsMessageAndIsTriedAgainInFull) {
  const std::string library = nvtest::systemLibrary();
  const std::string none = "no NVIDIA graphics card or driver was found on this PC";

  // No driver at all, even with a copy of the library beside the program: only the system
  // folder counts.
  ASSERT_TRUE(DeleteFileW(base::utf16(library).c_str()));
  ASSERT_TRUE(copyOver(nvtest::buildFile("nvapi-standin.dll"), nvtest::buildFile("nvapi64.dll")));
  nvStatus status = nvStatusNow();
  EXPECT_FALSE(status.Found);
  EXPECT_EQ(status.Error, none);
  ASSERT_EQ(status.Settings.size(), 13u);
  for (const nvSetting& row : status.Settings) EXPECT_FALSE(row.On || row.Changed) << row.Key;
  const std::string json = base::encode(base::Json(status));
  EXPECT_EQ(
      json.rfind("{\"found\":false,\"error\":\"" + none + "\",\"gpu\":\"\",\"settings\":[", 0), 0u)
      << json;
  EXPECT_NE(json.find("\"drifted\":null,\"appliedCap\":0}"), std::string::npos) << json;
  EXPECT_FALSE(status.Drifted.has_value());

  ASSERT_TRUE(copyOver(nvtest::buildFile("nvapi-noexport.dll"), library));
  EXPECT_EQ(nvInit().message(),
            "the NVIDIA driver on this PC is too old. Update it from www.nvidia.com");

  ASSERT_TRUE(copyOver(nvtest::buildFile("nvapi-standin.dll"), library));
  struct {
    base::Json fail, missing;
    std::string message;
  } cases[] = {
      {{"load"}, base::Json::array(), none},
      {{"initialize"},
       base::Json::array(),
       "the NVIDIA driver didn't start. Update your driver and try again"},
      {base::Json::array(),
       {"0x0150E828"},
       "the NVIDIA driver didn't start. Update your driver and try again"},
  };
  for (const auto& c : cases) {
    driver.fail(c.fail, c.missing);
    EXPECT_EQ(nvInit().message(), c.message) << c.fail.dump() << c.missing.dump();
    EXPECT_FALSE(nvStatusNow().Found);
  }
  driver.fail(base::Json::array());
  EXPECT_FALSE(nvInit());
  EXPECT_TRUE(nvStatusNow().Found);
}

TEST_F(NvLoading, SessionFailuresNameTheStepAndLeaveNoSessionOpen) {
  ASSERT_FALSE(nvInit());
  struct {
    base::Json fail, missing;
    std::string message;
  } cases[] = {
      {{"createSession=-3"}, base::Json::array(), "couldn't open NVIDIA settings (-3)"},
      {base::Json::array(), {"0x0694D52E"}, "couldn't open NVIDIA settings (0)"},
      {{"loadSettings"}, base::Json::array(), "couldn't read NVIDIA settings (-1)"},
      {base::Json::array(), {"0x375DBD6B"}, "couldn't read NVIDIA settings (0)"},
      {{"baseProfile=-163"}, base::Json::array(), "couldn't open the Global profile (-163)"},
  };
  for (const auto& c : cases) {
    driver.fail(c.fail, c.missing);
    base::Result<nvSessionHandle> open = nvSession();
    EXPECT_EQ(open.error.message(), c.message);
    EXPECT_EQ(nvtest::openSessions(), 0) << c.message;
  }
  driver.fail(base::Json::array());
  {
    base::Result<nvSessionHandle> open = nvSession();
    ASSERT_TRUE(open.ok());
    EXPECT_EQ(nvtest::openSessions(), 1);
  }
  EXPECT_EQ(nvtest::openSessions(), 0);
}

TEST_F(NvLoading, OneSettingIsReadWrittenAndResetThroughTheStruct) {
  const uint32_t vsync = 0x00A879CF;
  driver.hold(vsync, 0x60925292);
  base::Result<nvSessionHandle> open = nvSession();
  ASSERT_TRUE(open.ok()) << open.error.message();
  void* s = open.value.session();
  void* p = open.value.profile();

  base::Result<nvValue> got = nvGet(s, p, vsync);
  EXPECT_TRUE(got.ok() && got.value.found && got.value.value == 0x60925292u);
  got = nvGet(s, p, 0x10835002);
  EXPECT_TRUE(got.ok() && !got.value.found);
  EXPECT_FALSE(nvSet(s, p, vsync, 0x08416747));
  EXPECT_EQ(nvGet(s, p, vsync).value.value, 0x08416747u);
  EXPECT_FALSE(nvSave(s));
  EXPECT_EQ(driver.held()[nvtest::settingKey(vsync)], 0x08416747u);

  // Never held: a reset that finds nothing counts as done.
  sys::TweakBackup absent{{sys::SavedValue{"NVDRS", "1", "x", false, 0, 0, "", {}}}, {}};
  EXPECT_FALSE(nvRestoreOne(s, p, 0x10835002, absent));
  EXPECT_FALSE(nvRestoreOne(s, p, vsync, sys::TweakBackup{}));
  EXPECT_EQ(nvGet(s, p, vsync).value.value, 0x08416747u);

  driver.fail({"get", "set=-137", "reset", "save=-3"});
  EXPECT_EQ(nvGet(s, p, vsync).error.message(), "couldn't read an NVIDIA setting (-1)");
  EXPECT_EQ(nvSet(s, p, vsync, 1).message(), "the NVIDIA driver didn't accept the change (-137)");
  EXPECT_EQ(nvRestoreOne(s, p, vsync, absent).message(), "couldn't reset an NVIDIA setting (-1)");
  EXPECT_EQ(nvSave(s).message(), "the NVIDIA driver didn't save the settings (-3)");
  driver.fail(base::Json::array(), {"0x73BF8338", "0xFCBC7E14"});
  EXPECT_EQ(nvGet(s, p, vsync).error.message(),
            "this NVIDIA driver doesn't support that setting (0x73BF8338)");
  EXPECT_EQ(nvSave(s).message(), "the NVIDIA driver didn't save the settings (0)");
}

}  // namespace
}  // namespace games
