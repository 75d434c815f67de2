#include <gtest/gtest.h>

#include "tweaks/tool_parse.h"

namespace {

TEST(ToolParse, FirstGuidInEitherCaseComesBackLowerCased) {
  EXPECT_EQ(tweaks::firstGuid("Power Scheme GUID: 8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C  (High)"),
            "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c");
  EXPECT_EQ(tweaks::firstGuid(
                "x 381b4222-f694-41f0-9685-ff5bb260df2e y e9a42b02-d5df-448d-aa00-03f14749eb61"),
            "381b4222-f694-41f0-9685-ff5bb260df2e");
  EXPECT_EQ(tweaks::firstGuid("381b4222-f694-41f0-9685-ff5bb260df2"), "");  // one digit short
  EXPECT_EQ(tweaks::firstGuid("Unable to create a new power scheme."), "");
}

TEST(ToolParse, PowerIndexesTakeTheLastOfEachAndNoticeWhenBothAreMissing) {
  const auto both = tweaks::parsePowerIndexes(
      "    Current AC Power Setting Index: 0x00000001\r\n    Current DC Power Setting Index: "
      "0x00000002\r\n"
      "    current ac power setting index:   0x000004B0\r\n");
  EXPECT_TRUE(both.found);
  EXPECT_EQ(both.ac, 1200u);
  EXPECT_EQ(both.dc, 2u);

  const auto dcOnly = tweaks::parsePowerIndexes("Current DC Power Setting Index: 0x258");
  EXPECT_TRUE(dcOnly.found);
  EXPECT_EQ(dcOnly.dc, 600u);

  EXPECT_FALSE(
      tweaks::parsePowerIndexes("Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e").found);
  EXPECT_FALSE(tweaks::parsePowerIndexes("Current AC Power Setting Index:0x1").found);  // no space
  EXPECT_FALSE(tweaks::parsePowerIndexes("Current AC Power Setting Index: 12").found);  // no 0x
}

TEST(ToolParse, BootElementIsTheFirstLineNamingIt) {
  const char* enumOutput =
      "\r\nWindows Boot Loader\r\n-------------------\r\nidentifier              {current}\r\n"
      "disabledynamictickx     No\r\nDisableDynamicTick      Yes\r\ndisabledynamictick      No\r\n";
  const auto found = tweaks::parseBcdElement(enumOutput, "disabledynamictick");
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.value, "yes");
  EXPECT_FALSE(tweaks::parseBcdElement("disabledynamictick\r\n", "disabledynamictick").found);
  EXPECT_FALSE(tweaks::parseBcdElement(enumOutput, "useplatformclock").found);
}

TEST(ToolParse, TaskStateFromTheQuotedStatusField) {
  EXPECT_EQ(tweaks::parseTaskState("\"\\A\\Task\",\"N/A\",\"Disabled\"\r\n"), "disabled");
  EXPECT_EQ(tweaks::parseTaskState("\"\\A\\Task\",\"N/A\",\"Running\""), "running");
  EXPECT_EQ(tweaks::parseTaskState("\"\\A\\Task\",\"12/15/2026 3:00:00 AM\",\"Ready\""), "ready");
  EXPECT_EQ(tweaks::parseTaskState("\"\\Disabled tasks\\x\",\"N/A\",\"Ready\""), "ready");
}

}  // namespace
