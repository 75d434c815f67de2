// The maintenance launchers: the console windows' exact command lines, and for real under
// Wine that each window runs its tools with the right arguments (the tool stand-ins record
// what they were given), that System Restore opens, and the activity lines.
#include "maint/launchers.h"

#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "base/files.h"
#include "base/text.h"
#include "base/utf.h"
#include "core/activity.h"
#include "maint/launcher_actions.h"
#include "net/actions.h"
#include "system/tools.h"
#include "tests/support/fixtures.h"

namespace maint {
namespace {

using testsupport::ScratchDir;

TEST(ConsoleLine, TitleCommandsThenFinishedAndAPause) {
  EXPECT_EQ(sys::consoleCommandLine("Optimize drives", "defrag /C /O /U /V"),
            "cmd.exe /c \"title Tessarune - Optimize drives & defrag /C /O /U /V & echo. & echo "
            "Finished. & pause\"");
  EXPECT_EQ(repairCommandLine("\"C:\\W\\dism.exe\"", "\"C:\\W\\sfc.exe\""),
            "cmd.exe /c \"title Tessarune - Repair Windows & echo Step 1 of 2: DISM is repairing "
            "the Windows component store... & echo. & \"C:\\W\\dism.exe\" /Online /Cleanup-Image "
            "/RestoreHealth & echo. & echo Step 2 of 2: SFC is checking system files... & echo. & "
            "\"C:\\W\\sfc.exe\" /scannow & echo. & echo Repair finished. Restart your PC if "
            "anything was fixed. & pause\"");
}

// The stand-ins keep their records in a folder of this test's own. The console windows wait
// for a key at the end; whatever this test started is ended when it goes.
class Launchers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<testsupport::ScratchDir>("launcher-standins");
    where_ = std::make_unique<testsupport::EnvOverride>("TESSARUNE_STANDINS", dir_->path());
  }
  void TearDown() override {
    endChildren();
    where_.reset();
    dir_.reset();
  }

  // The lines the tool recorded once it has recorded `count` of them (waiting for the window
  // to get there), or what it has after a minute.
  std::vector<std::string> runs(const std::string& tool, size_t count = 1) {
    std::vector<std::string> lines;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end) {
      lines.clear();
      auto text = base::readFile(base::joinPath(dir_->path(), tool + ".runs"));
      if (text.ok())
        for (const std::string& line : base::split(text.value, '\n'))
          if (!line.empty()) lines.push_back(std::string(base::trim(line)));
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return lines;
  }

  const std::string& standins() const { return dir_->path(); }

  static std::vector<std::string> lastActivity(size_t n) {
    std::vector<std::string> lines;
    for (const auto& entry : core::readActivity()) {
      if (lines.size() == n) break;
      lines.insert(lines.begin(), entry.action + " / " + entry.detail);
    }
    return lines;
  }

 private:
  // Ends the console windows (and their hosts) that this test process started.
  static void endChildren() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snap, &entry); more; more = Process32NextW(snap, &entry)) {
      if (entry.th32ParentProcessID != GetCurrentProcessId()) continue;
      HANDLE child = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID);
      if (!child) continue;
      TerminateProcess(child, 0);
      WaitForSingleObject(child, 5000);
      CloseHandle(child);
    }
    CloseHandle(snap);
  }

  std::unique_ptr<testsupport::ScratchDir> dir_;
  std::unique_ptr<testsupport::EnvOverride> where_;
};

TEST_F(Launchers, RepairRunsDismThenSfcInItsWindow) {
  EXPECT_EQ(actionRepair({}).error, base::Error());
  EXPECT_EQ(runs("dism"), std::vector<std::string>{"/Online /Cleanup-Image /RestoreHealth"});
  EXPECT_EQ(runs("sfc"), std::vector<std::string>{"/scannow"});
}

TEST_F(Launchers, OptimizeDrivesLogsAndRunsDefragOnEveryVolume) {
  EXPECT_EQ(actionOptimizeDrives({}).error, base::Error());
  EXPECT_EQ(lastActivity(1), std::vector<std::string>{"Repair / Optimized drives"});
  EXPECT_EQ(runs("defrag"), std::vector<std::string>{"/C /O /U /V"});
}

TEST_F(Launchers, SystemRestoreOpensTheWizard) {
  EXPECT_EQ(actionSystemRestore({}).error, base::Error());
  EXPECT_EQ(runs("rstrui"), std::vector<std::string>{""});  // started with no arguments
}

TEST_F(Launchers, NetworkResetLogsThenFlushesAndResetsInItsWindow) {
  EXPECT_EQ(net::actionResetNetwork({}).error, base::Error());
  EXPECT_EQ(lastActivity(1), std::vector<std::string>{"Repair / Reset network"});
  EXPECT_EQ(runs("ipconfig"), std::vector<std::string>{"/flushdns"});
  EXPECT_EQ(runs("netsh", 2), (std::vector<std::string>{"winsock reset", "int ip reset"}));
}

// A browser drops files beside the program, which is where it usually starts from: tools named
// like the ones the windows run, planted in the working folder, never run in their place. The
// batch files leave a marker; the planted dism.exe is a copy of a stand-in that records its run
// as rstrui, which none of these windows starts.
TEST_F(Launchers, ToolsPlantedInTheWorkingFolderNeverRun) {
  ScratchDir planted("planted");
  for (const char* name : {"sfc.bat", "netsh.cmd", "defrag.bat", "ipconfig.bat", "DISM.bat"})
    testsupport::writeText(planted.file(name),
                           "@echo ran>\"" + planted.file(std::string(name) + ".marker") + "\"\r\n");
  ASSERT_TRUE(CopyFileW(base::utf16(base::joinPath(testsupport::binFolder(), "rstrui.exe")).c_str(),
                        base::utf16(planted.file("dism.exe")).c_str(), FALSE));
  wchar_t before[MAX_PATH];
  ASSERT_TRUE(GetCurrentDirectoryW(MAX_PATH, before));
  ASSERT_TRUE(SetCurrentDirectoryW(base::utf16(planted.path()).c_str()));
  const base::Error repair = actionRepair({}).error;
  const base::Error drives = actionOptimizeDrives({}).error;
  const base::Error network = net::actionResetNetwork({}).error;
  SetCurrentDirectoryW(before);
  EXPECT_EQ(repair, base::Error());
  EXPECT_EQ(drives, base::Error());
  EXPECT_EQ(network, base::Error());
  // The real tools ran to the end of each window...
  EXPECT_EQ(runs("sfc"), std::vector<std::string>{"/scannow"});
  EXPECT_EQ(runs("defrag"), std::vector<std::string>{"/C /O /U /V"});
  EXPECT_EQ(runs("netsh", 2), (std::vector<std::string>{"winsock reset", "int ip reset"}));
  EXPECT_EQ(runs("dism"), std::vector<std::string>{"/Online /Cleanup-Image /RestoreHealth"});
  EXPECT_EQ(runs("ipconfig"), std::vector<std::string>{"/flushdns"});
  // ...and nothing planted did.
  for (const char* name : {"sfc.bat", "netsh.cmd", "defrag.bat", "ipconfig.bat", "DISM.bat"})
    EXPECT_FALSE(base::pathExists(planted.file(std::string(name) + ".marker"))) << name;
  EXPECT_FALSE(base::pathExists(base::joinPath(standins(), "rstrui.runs")));
}

}  // namespace
}  // namespace maint
