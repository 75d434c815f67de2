// The timer switch through the real ntdll calls of this system, and a refused request through
// a request that answers the refusal Windows gives.
#include "boost/timer.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "boost/actions.h"
#include "core/activity.h"
#include "core/datadir.h"
#include "core/settings.h"
#include "tests/support/fixtures.h"
#include "system/registry.h"

namespace boost {
namespace {

const char* kKernel = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\kernel";

class Timer : public testing::Test {
 protected:
  void SetUp() override {
    base::removeTree(core::logPath());
    core::updateSettings([](core::appSettings& s) { s = {}; });
    saved_ = sys::readValue("HKLM", kKernel, "GlobalTimerResolutionRequests");
  }
  void TearDown() override {
    setTimerRes(false);
    sys::restoreValue(saved_);
    core::updateSettings([](core::appSettings& s) { s = {}; });
  }
  sys::SavedValue saved_;
};

TEST_F(Timer, SwitchingOnAndOffKeepsTheSettingAndLogsEachChange) {
  const base::Reply on = actionSetTimer({base::Json(true)});
  ASSERT_FALSE(on.error) << on.error.message();
  EXPECT_EQ(on.result["on"], true);
  EXPECT_GT(on.result["best"].get<double>(), 0);
  EXPECT_GT(on.result["current"].get<double>(), 0);
  EXPECT_TRUE(core::settingsSnapshot().timerRes);
  EXPECT_NE(testsupport::readText(core::settingsPath()).find("\"timerRes\": true"),
            std::string::npos);
  EXPECT_EQ(actionTimer({}).result["on"], true);

  const base::Reply off = actionSetTimer({base::Json(false)});
  ASSERT_FALSE(off.error);
  EXPECT_EQ(off.result["on"], false);
  EXPECT_FALSE(core::settingsSnapshot().timerRes);
  const auto log = core::readActivity();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].action, "Timer resolution");
  EXPECT_EQ(log[1].detail, "0.5 ms timer on");
  EXPECT_EQ(log[0].detail, "Timer back to default");
  // Keys in their fixed order.
  const std::string text = base::encode(off.result);
  EXPECT_EQ(text.rfind("{\"on\":false,\"current\":", 0), 0u) << text;
  EXPECT_NE(text.find(",\"best\":"), std::string::npos);
}

TEST_F(Timer, ARefusedRequestChangesNothingAndNamesTheStatus) {
  uint32_t asked = 0;
  const auto refused = setTimerResWith(true, [&](uint32_t desired, bool set) {
    asked = desired;
    EXPECT_TRUE(set);
    return static_cast<int32_t>(0xC0000022);
  });
  EXPECT_EQ(refused.error.message(), "Windows refused the timer request (0xc0000022)");
  EXPECT_FALSE(refused.value.on);
  EXPECT_FALSE(timerRequested());
  EXPECT_FALSE(core::settingsSnapshot().timerRes);
  EXPECT_TRUE(core::readActivity().empty());
  // The finest resolution the system offers is what was asked for.
  EXPECT_EQ(asked / 10000.0, timerStatus().best);

  // Giving the request up never fails, whatever Windows answers.
  const auto off = setTimerResWith(false, [](uint32_t, bool) { return int32_t{-1}; });
  EXPECT_FALSE(off.error);
  EXPECT_FALSE(off.value.on);
}

TEST_F(Timer, GlobalModeIsOnOnlyForTheDwordOne) {
  const struct {
    sys::RegChange value;
    bool global;
  } cases[] = {
      {sys::dw("HKLM", kKernel, "GlobalTimerResolutionRequests", 1), true},
      {sys::dw("HKLM", kKernel, "GlobalTimerResolutionRequests", 2), false},
      {sys::sz("HKLM", kKernel, "GlobalTimerResolutionRequests", "1"), false},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(sys::writeChange(c.value));
    EXPECT_EQ(timerStatus().global, c.global) << c.value.Kind << " " << c.value.DW;
  }
  sys::SavedValue absent;
  absent.Root = "HKLM";
  absent.Path = kKernel;
  absent.Name = "GlobalTimerResolutionRequests";
  ASSERT_FALSE(sys::restoreValue(absent));
  EXPECT_FALSE(timerStatus().global);
}

}  // namespace
}  // namespace boost
