// The hidden launch style with Wine's own cmd.exe and the tool stand-ins, deadlines, and where
// tools are started from.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "base/files.h"
#include "base/handle.h"
#include "base/task.h"
#include "base/text.h"
#include "base/utf.h"
#include "tests/support/fixtures.h"
#include "system/tools.h"

namespace {

using sys::Output;

TEST(RunTool, CapturesOutputAsAsked) {
  const std::vector<std::string> args = {"/c", "echo out& echo err 1>&2"};
  auto both = sys::runTool("cmd", args);
  ASSERT_FALSE(both.error) << both.error.message();
  EXPECT_NE(both.value.find("out"), std::string::npos);
  EXPECT_NE(both.value.find("err"), std::string::npos);

  auto out = sys::runTool("cmd", args, Output::stdoutOnly);
  ASSERT_FALSE(out.error);
  EXPECT_NE(out.value.find("out"), std::string::npos);
  EXPECT_EQ(out.value.find("err"), std::string::npos);

  auto none = sys::runTool("cmd.exe", args, Output::discard);
  ASSERT_FALSE(none.error);
  EXPECT_EQ(none.value, "");
}

TEST(RunTool, NonZeroExitIsExitStatusWithTheOutputKept) {
  auto run = sys::runTool("cmd", {"/c", "echo broken& exit 3"});
  EXPECT_EQ(run.error.message(), "exit status 3");
  EXPECT_EQ(sys::firstLine(run.value), "broken");
}

TEST(StartTool, StartsWithoutWaitingAndTheToolRunsOn) {
  testsupport::ScratchDir dir("start-tool");
  const std::string marker = dir.file("ran.txt");
  ASSERT_FALSE(sys::startTool("cmd", {"/c", "ping -n 2 127.0.0.1 >nul & echo done>" + marker}));
  EXPECT_FALSE(base::pathExists(marker));  // the caller is back before the tool has finished
  for (int i = 0; i < 100 && !base::pathExists(marker); ++i) Sleep(100);
  EXPECT_TRUE(base::pathExists(marker));
  EXPECT_EQ(sys::startTool("no-such-tool-here", {}).message(),
            "couldn't find no-such-tool-here in the system folder");
}

TEST(RunTool, AToolMissingFromTheSystemFolderIsAnErrorNotAHang) {
  auto run = sys::runTool("no-such-tool-here", {"/x"});
  EXPECT_EQ(run.error.message(), "couldn't find no-such-tool-here in the system folder");
}

TEST(RunTool, ToolsAreNotTakenFromTheCurrentFolder) {
  // A file named like a tool in the working folder must not be run in the tool's place.
  testsupport::ScratchDir dir("cwd-tool");
  testsupport::writeText(dir.file("sneaky.exe"), "MZ not really");
  wchar_t old[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, old);
  SetCurrentDirectoryW(base::utf16(dir.path()).c_str());
  auto run = sys::runTool("sneaky", {});
  SetCurrentDirectoryW(old);
  EXPECT_EQ(run.error.message(), "couldn't find sneaky in the system folder");
}

}  // namespace

namespace {

// The test prefix has the stand-in for powercfg, which Wine lacks, in the system folder.
TEST(RunTool, RunsPowercfgFromTheSystemFolder) {
  testsupport::ScratchDir state("standin-state");
  testsupport::EnvOverride where("TESSARUNE_STANDINS", state.path());
  auto run = sys::runTool("powercfg", {"/getactivescheme"}, sys::Output::stdoutOnly);
  ASSERT_FALSE(run.error) << run.error.message();
  EXPECT_EQ(run.value, "Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)\r\n");
}

TEST(Ps, RunsTheScriptThroughPowerShellAndTrimsItsOutput) {
  testsupport::ScratchDir state("standin-ps");
  testsupport::EnvOverride where("TESSARUNE_STANDINS", state.path());
  auto on = sys::ps("(Get-MMAgent).MemoryCompression");
  ASSERT_FALSE(on.error) << on.error.message();
  EXPECT_EQ(on.value, "True");
  auto unknown = sys::ps("Get-Nothing");
  EXPECT_EQ(unknown.error.message(), "exit status 1");
  EXPECT_EQ(sys::firstLine(unknown.value).substr(0, 40),
            "Get-Nothing : The term 'Get-Nothing' is ");
}

}  // namespace

// Tools that never end, tools that leave a process behind, and runs at the same time, with the
// stand-ins told to hang (TESSARUNE_STANDIN_HANG) or to leave a helper holding their output
// (TESSARUNE_STANDIN_LINGER).
namespace {

using ToolRun = base::Result<std::string>;

// Runs on a thread of its own, so that a run that never returns fails the test instead of
// hanging the whole test program.
std::shared_future<ToolRun> detached(std::function<ToolRun()> run) {
  auto done = std::make_shared<std::promise<ToolRun>>();
  std::shared_future<ToolRun> result = done->get_future().share();
  if (base::Error e = base::startTask([done, run] { done->set_value(run()); }))
    done->set_value(ToolRun{{}, e});
  return result;
}

// The run's result if it returns within `bound`.
std::optional<ToolRun> within(std::chrono::seconds bound, std::function<ToolRun()> run) {
  std::shared_future<ToolRun> result = detached(std::move(run));
  if (result.wait_for(bound) != std::future_status::ready) return std::nullopt;
  return result.get();
}

// The helper the stand-in left behind, by the process id it wrote down.
base::UniqueHandle helperOf(const testsupport::ScratchDir& state, const std::string& tool) {
  const std::string pid = testsupport::readText(state.file(tool + ".lingering"));
  return base::UniqueHandle(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, std::stoul(pid)));
}

ToolRun reservedStorage(sys::Deadline deadline = sys::kProbeDeadline) {
  return sys::runTool("dism", {"/Online", "/Get-ReservedStorageState"}, Output::combined, deadline);
}

TEST(ToolDeadline, AHungToolIsEndedWithEverythingItStarted) {
  testsupport::ScratchDir state("standin-hang");
  testsupport::EnvOverride where("TESSARUNE_STANDINS", state.path());
  testsupport::EnvOverride hang("TESSARUNE_STANDIN_HANG", "dism");
  testsupport::EnvOverride linger("TESSARUNE_STANDIN_LINGER", "dism");
  auto run = within(std::chrono::seconds(60),
                    [] { return reservedStorage(std::chrono::milliseconds(1500)); });
  ASSERT_TRUE(run) << "the run waited for the hung tool";
  EXPECT_EQ(run->error.message(), "dism didn't finish in time");
  base::UniqueHandle helper = helperOf(state, "dism");
  ASSERT_TRUE(helper);
  EXPECT_EQ(WaitForSingleObject(helper.get(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));

  auto hungScript = within(std::chrono::seconds(60), [] {
    testsupport::EnvOverride hangPs("TESSARUNE_STANDIN_HANG", "powershell");
    return sys::ps("(Get-MMAgent).MemoryCompression", std::chrono::milliseconds(1500));
  });
  ASSERT_TRUE(hungScript);
  EXPECT_EQ(hungScript->error.message(), "powershell didn't finish in time");
}

TEST(ToolDeadline, AProcessLeftHoldingTheOutputNeitherBlocksTheRunNorIsEnded) {
  testsupport::ScratchDir state("standin-linger");
  testsupport::EnvOverride where("TESSARUNE_STANDINS", state.path());
  testsupport::EnvOverride linger("TESSARUNE_STANDIN_LINGER", "dism");
  // An inheritable pipe of another part of the program, open while the tool starts.
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
  base::UniqueHandle otherRead(readEnd), otherWrite(writeEnd);
  auto run = within(std::chrono::seconds(30), [] { return reservedStorage(); });
  ASSERT_TRUE(run) << "the read waited for the process the tool left behind";
  EXPECT_FALSE(run->error) << run->error.message();
  EXPECT_NE(run->value.find("Reserved storage is enabled."), std::string::npos) << run->value;
  // What a finished tool leaves behind on purpose is not the runner's to end.
  base::UniqueHandle helper = helperOf(state, "dism");
  ASSERT_TRUE(helper);
  EXPECT_EQ(WaitForSingleObject(helper.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // The tool inherited only its own handles, so the helper holds no end of the other pipe.
  otherWrite.reset();
  EXPECT_FALSE(PeekNamedPipe(otherRead.get(), nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  TerminateProcess(helper.get(), 0);
}

TEST(ToolDeadline, RunsAtTheSameTimeEachGetTheirOwnOutput) {
  testsupport::ScratchDir state("standin-overlap");
  testsupport::EnvOverride where("TESSARUNE_STANDINS", state.path());
  testsupport::EnvOverride hang("TESSARUNE_STANDIN_HANG", "dism");
  auto hung = detached([] { return reservedStorage(std::chrono::milliseconds(3000)); });
  std::vector<std::future<ToolRun>> runs;
  for (int i = 0; i < 6; ++i)
    runs.push_back(std::async(std::launch::async, [i] {
      return sys::runTool("cmd", {"/c", "echo run " + std::to_string(i)}, Output::stdoutOnly);
    }));
  for (int i = 0; i < 6; ++i) {
    ToolRun run = runs[i].get();
    EXPECT_FALSE(run.error) << run.error.message();
    EXPECT_EQ(base::trim(run.value), "run " + std::to_string(i));
  }
  ASSERT_EQ(hung.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(hung.get().error.message(), "dism didn't finish in time");
}

}  // namespace

// A file named like a tool, dropped where a bare-name lookup would find it first, never runs:
// the tools come from the system folder.
namespace {

constexpr const char* kBalanced =
    "Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)\r\n";

// Another stand-in under powercfg's name: it answers "/getactivescheme" with an error of its own.
void plantFakePowercfg(const std::string& folder) {
  ASSERT_TRUE(CopyFileW(base::utf16(base::joinPath(testsupport::binFolder(), "dism.exe")).c_str(),
                        base::utf16(base::joinPath(folder, "powercfg.exe")).c_str(), FALSE));
}

TEST(PlantedTool, ToolsComeFromTheSystemFolder) {
  wchar_t system[MAX_PATH];
  const std::string folder =
      base::utf8(std::wstring(system, GetSystemDirectoryW(system, MAX_PATH)));
  EXPECT_EQ(sys::toolPath("powercfg").value, folder + "\\powercfg.exe");
  EXPECT_EQ(sys::toolPath("cmd.exe").value, folder + "\\cmd.exe");
  EXPECT_EQ(sys::toolPath("powershell").value,
            folder + "\\WindowsPowerShell\\v1.0\\powershell.exe");
}

TEST(PlantedTool, OneOnThePathIsNeverRun) {
  testsupport::ScratchDir planted("planted-path");
  testsupport::ScratchDir state("planted-path-state");
  plantFakePowercfg(planted.path());
  testsupport::EnvOverride path("PATH", planted.path() + ";" + base::getEnv("PATH"));
  testsupport::EnvOverride where("TESSARUNE_STANDINS", state.path());
  auto run = sys::runTool("powercfg", {"/getactivescheme"}, Output::stdoutOnly);
  ASSERT_FALSE(run.error) << run.error.message() << run.value;
  EXPECT_EQ(run.value, kBalanced);
}

// Started by the next test in a copy of this program, with a fake powercfg beside the copy.
TEST(PlantedTool, CopyBesideAFakeRunsTheRealOne) {
  if (base::getEnv("TESSARUNE_PLANTED_COPY").empty()) GTEST_SKIP() << "run only in the copy";
  auto run = sys::runTool("powercfg", {"/getactivescheme"}, Output::stdoutOnly);
  ASSERT_FALSE(run.error) << run.error.message() << run.value;
  EXPECT_EQ(run.value, kBalanced);
}

TEST(PlantedTool, OneBesideTheProgramIsNeverRun) {
  // The program copied into a download folder, where a powercfg.exe waits beside it.
  testsupport::ScratchDir downloads("planted-beside");
  testsupport::ScratchDir state("planted-beside-state");
  plantFakePowercfg(downloads.path());
  const std::string copy = downloads.file("planted-copy.exe");
  ASSERT_TRUE(
      CopyFileW(base::utf16(testsupport::ownPath()).c_str(), base::utf16(copy).c_str(), FALSE));
  testsupport::EnvOverride mark("TESSARUNE_PLANTED_COPY", "1");
  testsupport::EnvOverride where("TESSARUNE_STANDINS", state.path());
  auto run = sys::runTool(copy, {"--gtest_filter=PlantedTool.CopyBesideAFakeRunsTheRealOne"},
                          Output::combined, std::chrono::seconds(120));
  EXPECT_FALSE(run.error) << run.value;
  EXPECT_NE(run.value.find("[  PASSED  ] 1 test"), std::string::npos) << run.value;
}

}  // namespace
