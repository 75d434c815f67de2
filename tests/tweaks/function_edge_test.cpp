// The function-backed tweaks' special cases and error texts, against the stand-in tools.
#include <windows.h>
#include <tlhelp32.h>

#include <map>

#include "base/handle.h"
#include "base/text.h"
#include "base/utf.h"
#include "tests/tweaks/function_fixture.h"
#include "system/backups.h"
#include "tweaks/actions.h"
#include "tweaks/explorer.h"
#include "system/registry.h"
#include "system/tools.h"

namespace tweaktest {

namespace {

using base::Json;
using sys::findBackup;

const char* const kAppraiserExp =
    "\\Microsoft\\Windows\\Application Experience\\Microsoft Compatibility Appraiser Exp";
const char* const kUpdater = "\\Microsoft\\Windows\\Application Experience\\ProgramDataUpdater";

// The value of an element of the stand-in's boot entry, or null.
Json bootElement(const Json& bcdedit, const std::string& name) {
  // The entry is a list of name and value pairs, so it is searched in order and the first match
  // wins. The null returned for a missing element lets a test tell "not set" from an explicit
  // "No".
  for (const auto& pair : bcdedit["current"])
    if (pair[0] == name) return pair[1];
  return nullptr;
}

using FunctionEdges = FunctionTest;

TEST_F(FunctionEdges, DynamicTickIsDeletedAgainWhenTheEntryHadNone) {
  // The fresh boot entry has no such element, so Undo has to delete the one Apply wrote. Writing
  // "No" instead would leave the entry different from how it was found.
  ASSERT_FALSE(tweak("dyntick").Apply());
  EXPECT_EQ(bootElement(state("bcdedit"), "disabledynamictick"), "Yes");
  ASSERT_FALSE(tweak("dyntick").Undo());
  EXPECT_EQ(bootElement(state("bcdedit"), "disabledynamictick"), nullptr);
}

TEST_F(FunctionEdges, DynamicTickPutsBackTheEarlierValueAndPausesBitLockerEachTime) {
  ASSERT_FALSE(sys::runTool("bcdedit", {"/set", "{current}", "disabledynamictick", "no"}).error);
  // The count starts at -1, so the 1 checked after Apply can come only from the tweak pausing
  // BitLocker.
  setState("manage-bde", Json{{"C:", {{"encrypted", true}, {"rebootsLeft", -1}}}});
  ASSERT_FALSE(tweak("dyntick").Apply());
  EXPECT_EQ(findBackup("dyntick")->Extra,
            (std::map<std::string, std::string>{{"had", "true"}, {"old", "no"}}));
  EXPECT_EQ(state("manage-bde")["C:"]["rebootsLeft"], 1);
  EXPECT_TRUE(tweak("dyntick").IsOn());

  // Protection is put back to -1 before Undo. Otherwise the 1 left by Apply would satisfy the last
  // check even if Undo never paused BitLocker itself.
  setState("manage-bde", Json{{"C:", {{"encrypted", true}, {"rebootsLeft", -1}}}});
  ASSERT_FALSE(tweak("dyntick").Undo());
  EXPECT_EQ(bootElement(state("bcdedit"), "disabledynamictick"), "No");
  EXPECT_EQ(state("manage-bde")["C:"]["rebootsLeft"], 1);
}

TEST_F(FunctionEdges, TelemetryTasksTouchOnlyExistingTasksAndKeepADisabledOneDisabled) {
  // The starting state mixes the special cases: two tasks missing, one already disabled and one
  // running. The edited copy is kept, as it also serves as the expected state after Undo.
  Json schtasks = state("schtasks");
  schtasks["tasks"].erase(kAppraiserExp);
  schtasks["tasks"].erase(kMaps);
  schtasks["tasks"][kUpdater] = "Disabled";
  schtasks["tasks"][kAppraiser] = "Running";
  setState("schtasks", schtasks);

  ASSERT_FALSE(tweak("telemtasks").Apply());
  const auto recorded = findBackup("telemtasks")->Extra;
  // Of the tweak's eighteen tasks two were erased, which leaves 16 to record.
  EXPECT_EQ(recorded.size(), 16u);
  EXPECT_EQ(recorded.count(kMaps), 0u);
  EXPECT_EQ(recorded.at(kUpdater), "disabled");
  EXPECT_EQ(recorded.at(kAppraiser), "ready");  // the task XML holds no run state
  for (const auto& [task, status] : state("schtasks")["tasks"].items()) {
    if (recorded.count(task)) {
      EXPECT_EQ(status, "Disabled") << task;
    }
  }
  // Apply must not bring a missing task into being while trying to disable it.
  EXPECT_EQ(state("schtasks")["tasks"].count(kMaps), 0u);
  EXPECT_TRUE(tweak("telemtasks").IsOn());

  ASSERT_FALSE(tweak("telemtasks").Undo());
  // Everything as it was, but the task that was running is enabled again, not started.
  schtasks["tasks"][kAppraiser] = "Ready";
  // Comparing the whole state also proves that the updater task, disabled before Apply, was not
  // enabled by Undo.
  EXPECT_EQ(state("schtasks"), schtasks);
  EXPECT_FALSE(tweak("telemtasks").IsOn());
}

TEST_F(FunctionEdges, TelemetryTasksStatusLooksOnlyAtTheFirstThree) {
  // Two of the first three tasks are erased and the third is disabled. A missing task does not
  // count against "on", but at least one of the three must exist, as the second half shows.
  Json schtasks = state("schtasks");
  schtasks["tasks"].erase(kAppraiser);
  schtasks["tasks"].erase(kAppraiserExp);
  schtasks["tasks"][kUpdater] = "Disabled";
  setState("schtasks", schtasks);
  EXPECT_TRUE(tweak("telemtasks").IsOn())  // the other fifteen are still ready
      << state("schtasks").dump(2);
  schtasks["tasks"].erase(kUpdater);
  setState("schtasks", schtasks);
  EXPECT_FALSE(tweak("telemtasks").IsOn());  // none of the three exists
}

TEST_F(FunctionEdges, ClassicMenuKeepsAClassKeyThatWasThereBefore) {
  // Giving the class key a default value of its own makes it a key the user already had. Undo may
  // then take away only what the tweak added, and this text must survive.
  ASSERT_FALSE(sys::writeChange(sys::sz("HKCU", kMenuClass, "", "Explorer menu")));
  ASSERT_FALSE(tweak("classicmenu").Apply());
  EXPECT_EQ(findBackup("classicmenu")->Extra.at("parentExisted"), "yes");
  EXPECT_TRUE(tweak("classicmenu").IsOn());
  ASSERT_FALSE(tweak("classicmenu").Undo());
  EXPECT_FALSE(tweak("classicmenu").IsOn());
  EXPECT_EQ(sys::readValue("HKCU", kMenuClass, "").SZ, "Explorer menu");
}

TEST_F(FunctionEdges, ClassicMenuRemovesTheClassKeyItMade) {
  // Here the class key did not exist before Apply, so Undo has to remove the key itself and not
  // just what lies below it.
  ASSERT_FALSE(tweak("classicmenu").Apply());
  ASSERT_FALSE(tweak("classicmenu").Undo());
  EXPECT_FALSE(sys::keyExists("HKCU", kMenuClass));
}

TEST_F(FunctionEdges, ToolFailuresGiveTheToolsOwnWords) {
  // Each row names a tweak, the tool command to make fail and the exact message wanted, which
  // starts either with the tool's name or with the tool's own first words.
  struct Case {
    const char* id;
    const char* fail;
    bool on;  // the failing step is in Apply (true) or Undo (false)
    const char* want;
  } cases[] = {
      {"coreparking", "powercfg /setacvalueindex", true,
       "powercfg: An unexpected error condition has occurred.  Unable to perform operation.  You "
       "may not have permission to perform this operation."},
      {"powerplan", "powercfg /setactive", true,
       "powercfg: An unexpected error condition has occurred.  Unable to perform operation.  You "
       "may not have permission to perform this operation."},
      {"hibernate", "powercfg /hibernate", true,
       "powercfg: Hibernation failed with the following error: Access is denied."},
      {"dyntick", "bcdedit /set", true,
       "bcdedit: The boot configuration data store could not be opened."},
      {"memcompress", "powershell Disable-MMAgent", true, "Disable-MMAgent : Access is denied."},
      {"memcompress", "powershell Enable-MMAgent", false, "Enable-MMAgent : Access is denied."},
      {"reservedstorage", "dism /Online /Set", true,
       "Deployment Image Servicing and Management tool"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // A failing Undo needs something to undo, so the tweak is first switched on while its tools
    // still work.
    if (!c.on) {
      ASSERT_FALSE(tweak(c.id).Apply());
    }
    failCommands(c.fail);
    base::Error e = c.on ? tweak(c.id).Apply() : tweak(c.id).Undo();
    EXPECT_EQ(e.message(), c.want);
    // The failure is lifted before the status is asked, so the answer shows the real state: still
    // off after a failed Apply, still on after a failed Undo.
    failCommands("");
    EXPECT_EQ(tweak(c.id).IsOn(), !c.on);
    EXPECT_TRUE(findBackup(c.id));  // recorded before the change, and kept after a failed undo
    // With the tool working again, Undo must succeed from the kept entry. It also resets the tweak
    // for the next row, which matters for memcompress, as it is used twice.
    ASSERT_FALSE(tweak(c.id).Undo());
  }
}

TEST_F(FunctionEdges, ReservedStorageCannotChangeWhileAnUpdateInstalls) {
  // Reserved storage starts on with servicing in progress, so dism refuses the change by itself,
  // without failCommands.
  setState("dism", Json{{"reservedStorage", true}, {"servicing", true}});
  EXPECT_EQ(tweak("reservedstorage").Apply().message(),
            "Deployment Image Servicing and Management tool");
  EXPECT_TRUE(state("dism")["reservedStorage"]);
  EXPECT_FALSE(tweak("reservedstorage").IsOn());
}

TEST_F(FunctionEdges, AFailedBackupSaveStopsTheChange) {
  // A folder with the backup file's name blocks the save. Both tweaks must then return an error
  // and leave the PC alone, since a change without a recorded earlier state could not be undone
  // properly.
  CreateDirectoryW(base::utf16(sys::backupFile()).c_str(),
                   nullptr);  // backup.json cannot be written
  EXPECT_TRUE(tweak("dyntick").Apply());
  EXPECT_EQ(bootElement(state("bcdedit"), "disabledynamictick"), nullptr);
  EXPECT_TRUE(tweak("hibernate").Apply());
  EXPECT_FALSE(tweak("hibernate").IsOn());
}

// Walks a snapshot of all processes and compares the file names without regard to case.
bool explorerRunning() {
  base::UniqueHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the structure's size is filled in first.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snap.get(), &entry); more;
       more = Process32NextW(snap.get(), &entry))
    if (base::equalFold(base::utf8(entry.szExeFile), "explorer.exe")) {
      return true;
    }
  return false;
}

TEST(RestartExplorer, TheActionTakesNoArguments) {
  // One argument is passed, so the action must refuse with the count in its message and a null
  // result, before it comes to restarting anything.
  const base::Reply reply = tweaks::actionRestartExplorer({base::Json(true)});
  EXPECT_EQ(reply.error.message(), "expected 0 arguments, got 1");
  EXPECT_TRUE(reply.result.is_null());
}

TEST(RestartExplorer, FailsWithTheToolsExitErrorWhenExplorerIsNotRunning) {
  // Wine runs its own explorer.exe as the desktop of windowed programs; it must not be ended.
  if (explorerRunning()) GTEST_SKIP() << "Wine's desktop explorer.exe is running in this prefix";
  // Only the start of the message is checked, so the test does not depend on which exit code the
  // tool gives.
  const base::Error e = tweaks::restartExplorer();
  ASSERT_TRUE(e);
  EXPECT_TRUE(base::startsWithFold(e.message(), "exit status ")) << e.message();
}

}  // namespace

}  // namespace tweaktest
