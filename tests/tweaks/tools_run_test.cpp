// The hidden launch style with Wine's own cmd.exe as the tool.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/utf.h"
#include "tests/support/fixtures.h"
#include "tweaks/tools.h"

namespace {

using tweaks::Output;

TEST(RunTool, CapturesOutputAsAsked) {
  const std::vector<std::string> args = {"/c", "echo out& echo err 1>&2"};
  auto both = tweaks::runTool("cmd", args);
  ASSERT_FALSE(both.error) << both.error.message();
  EXPECT_NE(both.value.find("out"), std::string::npos);
  EXPECT_NE(both.value.find("err"), std::string::npos);

  auto out = tweaks::runTool("cmd", args, Output::stdoutOnly);
  ASSERT_FALSE(out.error);
  EXPECT_NE(out.value.find("out"), std::string::npos);
  EXPECT_EQ(out.value.find("err"), std::string::npos);

  auto none = tweaks::runTool("cmd.exe", args, Output::discard);
  ASSERT_FALSE(none.error);
  EXPECT_EQ(none.value, "");
}

TEST(RunTool, NonZeroExitIsExitStatusWithTheOutputKept) {
  auto run = tweaks::runTool("cmd", {"/c", "echo broken& exit 3"});
  EXPECT_EQ(run.error.message(), "exit status 3");
  EXPECT_EQ(tweaks::firstLine(run.value), "broken");
}

TEST(StartTool, StartsWithoutWaitingAndTheToolRunsOn) {
  testsupport::ScratchDir dir("start-tool");
  const std::string marker = dir.file("ran.txt");
  ASSERT_FALSE(tweaks::startTool("cmd", {"/c", "ping -n 2 127.0.0.1 >nul & echo done>" + marker}));
  EXPECT_FALSE(base::pathExists(marker));  // the caller is back before the tool has finished
  for (int i = 0; i < 100 && !base::pathExists(marker); ++i) Sleep(100);
  EXPECT_TRUE(base::pathExists(marker));
  EXPECT_EQ(tweaks::startTool("no-such-tool-here", {}).message(),
            "couldn't find no-such-tool-here on the system path");
}

TEST(RunTool, AToolMissingFromThePathIsAnErrorNotAHang) {
  auto run = tweaks::runTool("no-such-tool-here", {"/x"});
  EXPECT_EQ(run.error.message(), "couldn't find no-such-tool-here on the system path");
}

TEST(RunTool, ToolsAreNotTakenFromTheCurrentFolder) {
  // A file named like a tool in the working folder must not be run in the tool's place.
  testsupport::ScratchDir dir("cwd-tool");
  testsupport::writeText(dir.file("sneaky.exe"), "MZ not really");
  wchar_t old[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, old);
  SetCurrentDirectoryW(base::utf16(dir.path()).c_str());
  auto run = tweaks::runTool("sneaky", {});
  SetCurrentDirectoryW(old);
  EXPECT_EQ(run.error.message(), "couldn't find sneaky on the system path");
}

}  // namespace

namespace {

// The test prefix runs the stand-in for powercfg, which Wine lacks, from the machine path.
TEST(RunTool, FindsTheStandInPowercfgOnTheMachinePath) {
  testsupport::ScratchDir state("standin-state");
  testsupport::EnvOverride where("TESSARUNE_STANDINS", state.path());
  auto run = tweaks::runTool("powercfg", {"/getactivescheme"}, tweaks::Output::stdoutOnly);
  ASSERT_FALSE(run.error) << run.error.message();
  EXPECT_EQ(run.value, "Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)\r\n");
}

TEST(Ps, RunsTheScriptThroughPowerShellAndTrimsItsOutput) {
  testsupport::ScratchDir state("standin-ps");
  testsupport::EnvOverride where("TESSARUNE_STANDINS", state.path());
  auto on = tweaks::ps("(Get-MMAgent).MemoryCompression");
  ASSERT_FALSE(on.error) << on.error.message();
  EXPECT_EQ(on.value, "True");
  auto unknown = tweaks::ps("Get-Nothing");
  EXPECT_EQ(unknown.error.message(), "exit status 1");
  EXPECT_EQ(tweaks::firstLine(unknown.value).substr(0, 40),
            "Get-Nothing : The term 'Get-Nothing' is ");
}

}  // namespace
