// Apply, undo and status of registry- and function-backed tweaks, and the backup store.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "base/files.h"
#include "base/utf.h"
#include "tests/support/fixtures.h"
#include "tests/support/tweak_engine.h"
#include "tests/support/registry.h"
#include "system/account.h"
#include "system/backups.h"
#include "tweaks/tweak.h"

using namespace tweaks;
using namespace tweaktest;

using TweakApply = EngineTest;
using TweakUndo = EngineTest;
using BackupStore = EngineTest;

TEST_F(TweakApply, TwiceSavesTheFirstStateOnceAndUndoRestoresIt) {
  TestKey key("ApplyTwice");
  rawWriteDword("HKCU", key.path(), "V", 1);
  Tweak t = registryTweak("twice",
                          {dw("HKCU", key.path(), "V", 5), sz("HKCU", key.sub("New"), "W", "x")});
  ASSERT_FALSE(t.Apply());
  EXPECT_TRUE(t.IsOn());
  rawWriteDword("HKCU", key.path(), "V", 7);
  EXPECT_FALSE(t.IsOn());
  ASSERT_FALSE(t.Apply());
  EXPECT_EQ(rawDword(rawRead("HKCU", key.path(), "V")), 5u);

  auto entry = findBackup("twice");
  ASSERT_TRUE(entry);
  ASSERT_EQ(entry->Values.size(), 2u);
  EXPECT_EQ(entry->Values[0].DW, 1u);
  EXPECT_FALSE(entry->Values[1].Existed);

  ASSERT_FALSE(t.Undo());
  EXPECT_EQ(rawDword(rawRead("HKCU", key.path(), "V")), 1u);
  EXPECT_FALSE(rawRead("HKCU", key.sub("New"), "W").found);
  EXPECT_TRUE(rawKeyExists("HKCU", key.sub("New")));
  EXPECT_FALSE(hasBackup("twice"));
  EXPECT_EQ(backupText(), "{}");
}

TEST_F(TweakApply, LocationListedTwiceIsSavedOnceAndWrittenTwice) {
  TestKey key("Twice");
  Tweak t = registryTweak("dup", {dw("HKCU", key.path(), "V", 1), dw("HKCU", key.path(), "V", 2)});
  ASSERT_FALSE(t.Apply());
  EXPECT_EQ(findBackup("dup")->Values.size(), 1u);
  EXPECT_EQ(rawDword(rawRead("HKCU", key.path(), "V")), 2u);
}

TEST_F(TweakApply, GrowingChangeListSavesNewLocationsAndKeepsOldOnes) {
  TestKey key("Grow");
  rawWriteDword("HKCU", key.path(), "A", 10);
  rawWriteDword("HKCU", key.path(), "B", 20);
  auto list = std::make_shared<std::vector<RegChange>>(std::vector{dw("HKCU", key.path(), "A", 1)});
  Tweak t = registryTweak("grow", {});
  t.Changes = [list] { return *list; };
  ASSERT_FALSE(t.Apply());
  list->push_back(dw("HKCU", key.path(), "B", 2));
  ASSERT_FALSE(t.Apply());
  auto entry = findBackup("grow");
  ASSERT_EQ(entry->Values.size(), 2u);
  EXPECT_EQ(entry->Values[0].DW, 10u);
  EXPECT_EQ(entry->Values[1].DW, 20u);
  ASSERT_FALSE(t.Undo());
  EXPECT_EQ(rawDword(rawRead("HKCU", key.path(), "A")), 10u);
  EXPECT_EQ(rawDword(rawRead("HKCU", key.path(), "B")), 20u);
}

TEST_F(TweakApply, NothingToChangeSavesNothing) {
  Tweak t = registryTweak("empty", {});
  EXPECT_EQ(t.Apply().message(), "nothing to change on this PC");
  EXPECT_FALSE(t.Available());
  EXPECT_FALSE(t.IsOn());
  EXPECT_FALSE(hasBackup("empty"));
  EXPECT_FALSE(base::pathExists(backupFile()));
}

TEST_F(TweakApply, UnwritableBackupFileStopsBeforeAnyChange) {
  TestKey key("NoBackup");
  rawWriteDword("HKCU", key.path(), "V", 1);
  ASSERT_FALSE(base::makeDirs(backupFile()));  // a folder where the file should go
  Tweak t = registryTweak("blocked", {dw("HKCU", key.path(), "V", 5)});
  base::Error e = t.Apply();
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message().rfind("couldn't save backup, nothing changed: ", 0), 0u) << e.message();
  EXPECT_GT(e.message().size(), std::string("couldn't save backup, nothing changed: ").size());
  EXPECT_EQ(rawDword(rawRead("HKCU", key.path(), "V")), 1u);
}

// Recording an unreadable value as absent would delete it on Undo: the tweak stops instead,
// before anything is saved or written.
TEST_F(TweakApply, AValueThatCannotBeReadStopsTheTweakAndChangesNothing) {
  TestKey key("Unreadable");
  rawWriteDword("HKCU", key.path(), "A", 1);
  rawWrite("HKCU", key.path(), "Short", REG_DWORD, {1, 2, 3});
  Tweak t = registryTweak("unreadable",
                          {dw("HKCU", key.path(), "A", 5), dw("HKCU", key.path(), "Short", 5)});
  EXPECT_EQ(t.Apply().message(), "couldn't read HKCU\\" + key.path() +
                                     "\\Short: a number value of 3 bytes instead of 4");
  EXPECT_FALSE(hasBackup("unreadable"));
  EXPECT_FALSE(base::pathExists(backupFile()));
  EXPECT_EQ(rawDword(rawRead("HKCU", key.path(), "A")), 1u);
  EXPECT_EQ(rawRead("HKCU", key.path(), "Short").data, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(TweakUndo, AKeyRemovedSinceApplyIsNotMadeAgain) {
  TestKey key("Uninstalled");
  const std::string service = key.sub("Service");
  rawWriteDword("HKCU", service, "Start", 2);
  Tweak t = registryTweak("uninstalled", {dw("HKCU", service, "Start", 4)});
  ASSERT_FALSE(t.Apply());
  rawDeleteTree("HKCU", service);  // the service was uninstalled meanwhile
  ASSERT_FALSE(t.Undo());
  EXPECT_FALSE(rawKeyExists("HKCU", service));
  EXPECT_FALSE(hasBackup("uninstalled"));
}

TEST_F(TweakApply, AfterHookRunsOnApplyAndUndoEvenWhenAWriteFails) {
  TestKey key("After");
  int calls = 0;
  Tweak t = registryTweak("after", {dw("HKCU", key.path(), std::string("bad\0name", 8), 1),
                                    dw("HKCU", key.path(), "V", 1)});
  t.After = [&] { ++calls; };
  EXPECT_EQ(t.Apply().message(), "invalid argument");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(rawDword(rawRead("HKCU", key.path(), "V")), 1u);
  EXPECT_TRUE(hasBackup("after"));
  EXPECT_TRUE(t.Undo());  // the odd name cannot be restored either: the entry stays
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(hasBackup("after"));
  EXPECT_FALSE(rawRead("HKCU", key.path(), "V").found);
}

TEST_F(TweakApply, NeedsAdminUnlessEveryChangeIsUnderTheCurrentUser) {
  EXPECT_FALSE(registryTweak("a", {}).needsAdmin());
  EXPECT_FALSE(registryTweak("a", {dw("HKCU", "x", "y", 1), dw("hkcu", "x", "z", 1)}).needsAdmin());
  EXPECT_TRUE(registryTweak("a", {dw("HKCU", "x", "y", 1), dw("HKLM", "x", "y", 1)}).needsAdmin());
  Tweak fn;
  fn.ApplyFn = [] { return base::Error(); };
  EXPECT_TRUE(fn.needsAdmin());
  EXPECT_TRUE(fn.Available());
}

TEST_F(TweakUndo, WithoutAnEntryWritesWindowsDefaults) {
  TestKey key("Defaults");
  const std::string svc = "SYSTEM\\CurrentControlSet\\Services\\";
  const std::string adapter =
      "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e972-e325-11ce-bfc1-08002be10318}\\9901";
  const std::string iface =
      "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\{7e550000-0000-0000-"
      "0000-000000000001}";
  const std::string cdm = "Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager";
  const std::vector<RegChange> changes = {
      dw("HKCU", key.sub("Policies\\Thing"), "Policy", 1),
      dw("HKLM", svc + "TessaruneTestSvc", "Start", 4),
      dw("HKLM", svc + "SysMain", "Start", 4),
      sz("HKLM", adapter, "*EEE", "0"),
      sz("HKLM", adapter, "WakeOnLink", "1"),
      dw("HKLM", adapter, "PnPCapabilities", 24),
      dw("HKCU", cdm + "\\TessaruneTest", "Sub", 0),
      dw("HKCU", cdm, "TessaruneTestValue", 0),
      sz("HKLM", iface, "NameServer", "1.1.1.1"),
      sz("HKCU", "Control Panel\\Mouse", "MouseSpeed", "0"),
      dw("HKCU", key.path(), "Other", 1),
  };
  RestoreGuard guard(changes, {changes[1], changes[2], changes[3], changes[6], changes[8]});
  Tweak t = registryTweak("defaults", changes);
  for (const RegChange& c : changes) ASSERT_FALSE(writeChange(c));
  ASSERT_FALSE(t.Undo());

  EXPECT_FALSE(rawRead("HKCU", key.sub("Policies\\Thing"), "Policy").found);
  EXPECT_EQ(rawDword(rawRead("HKLM", svc + "TessaruneTestSvc", "Start")), 3u);
  EXPECT_EQ(rawDword(rawRead("HKLM", svc + "SysMain", "Start")), 2u);
  EXPECT_EQ(rawText(rawRead("HKLM", adapter, "*EEE")), "1");
  EXPECT_EQ(rawText(rawRead("HKLM", adapter, "WakeOnLink")), "0");
  EXPECT_FALSE(rawRead("HKLM", adapter, "PnPCapabilities").found);
  EXPECT_EQ(rawDword(rawRead("HKCU", cdm + "\\TessaruneTest", "Sub")), 1u);
  EXPECT_FALSE(rawRead("HKCU", cdm, "TessaruneTestValue").found);
  RawValue ns = rawRead("HKLM", iface, "NameServer");
  EXPECT_TRUE(ns.found);
  EXPECT_EQ(rawText(ns), "");
  EXPECT_EQ(rawText(rawRead("HKCU", "Control Panel\\Mouse", "MouseSpeed")), "1");
  EXPECT_FALSE(rawRead("HKCU", key.path(), "Other").found);
  EXPECT_FALSE(hasBackup("defaults"));
  EXPECT_FALSE(base::pathExists(backupFile()));
}

TEST_F(TweakUndo, FunctionBackedTweakKeepsItsEntryUntilUndoWorks) {
  Tweak t;
  t.ID = "fn";
  bool on = false, failUndo = true;
  std::optional<TweakBackup> seen;
  t.ApplyFn = [&] {
    on = true;
    return changeBackups([](BackupMap& s) { s["fn"].Extra.emplace("before", "x"); });
  };
  t.UndoFn = [&](const std::optional<TweakBackup>& entry) {
    seen = entry;
    if (failUndo) return base::Error("it failed");
    on = false;
    return base::Error();
  };
  t.StatusFn = [&] { return on; };
  int afterCalls = 0;
  t.After = [&] { ++afterCalls; };

  ASSERT_FALSE(t.Apply());
  EXPECT_TRUE(t.IsOn());
  EXPECT_EQ(t.Undo().message(), "it failed");
  EXPECT_TRUE(hasBackup("fn"));
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->Extra.at("before"), "x");
  failUndo = false;
  ASSERT_FALSE(t.Undo());
  EXPECT_FALSE(t.IsOn());
  EXPECT_FALSE(hasBackup("fn"));
  EXPECT_EQ(afterCalls, 0);
  seen.reset();
  ASSERT_FALSE(t.Undo());  // without an entry the function gets nothing
  EXPECT_FALSE(seen);
}

TEST_F(BackupStore, FileIsSortedTwoSpaceJsonWithNullForNoValues) {
  ASSERT_FALSE(changeBackups([](BackupMap& s) {
    s["zeta"].Values.push_back(SavedValue{"HKCU", "P", "N", true, 4, 3, "", {}});
    s["coreparking"].Extra = {{"dc", "5"}, {"ac", "100"}};
  }));
  EXPECT_EQ(backupText(), R"({
  "coreparking": {
    "values": null,
    "extra": {
      "ac": "100",
      "dc": "5"
    },
    "order": 1
  },
  "zeta": {
    "values": [
      {
        "root": "HKCU",
        "path": "P",
        "name": "N",
        "existed": true,
        "type": 4,
        "dw": 3
      }
    ],
    "order": 2,
    "account": ")" + sys::userAccount() +
                              R"("
  }
})");
  const BackupMap before = backupsSnapshot();
  clearBackups();
  loadBackups();
  EXPECT_EQ(backupsSnapshot(), before);
}

// Entries are numbered as they are added, and entries of a file written before numbering count
// as older than any added since, in the order the file lists them, so that the first record of
// a shared value can be told.
TEST_F(BackupStore, EntriesAreNumberedInTheOrderTheyWereMade) {
  testsupport::writeText(
      backupFile(),
      R"({"zeta":{"values":null},"old":{"values":null},"older":{"values":null,"order":7}})");
  loadBackups();
  ASSERT_FALSE(changeBackups([](BackupMap& s) { s["b-new"]; }));
  ASSERT_FALSE(changeBackups([](BackupMap& s) { s["a-newer"]; }));
  ASSERT_FALSE(changeBackups([](BackupMap& s) { s["b-new"].Values.resize(1); }));
  clearBackups();
  loadBackups();
  const BackupMap store = backupsSnapshot();
  EXPECT_EQ(store.at("older").Order, 7u);
  EXPECT_EQ(store.at("zeta").Order, 8u);
  EXPECT_EQ(store.at("old").Order, 9u);
  EXPECT_EQ(store.at("b-new").Order, 10u);  // a change to an entry keeps its number
  EXPECT_EQ(store.at("a-newer").Order, 11u);
}

TEST_F(BackupStore, LoadsNullValuesAndNullFiles) {
  testsupport::writeText(
      backupFile(),
      R"({"a":{"values":null},"b":{"values":[{"root":"HKCU","path":"p","name":"n","existed":true,"type":3,"bin":"AAE="}]}})");
  loadBackups();
  auto store = backupsSnapshot();
  ASSERT_EQ(store.size(), 2u);
  EXPECT_TRUE(store["a"].Values.empty());
  EXPECT_EQ(store["b"].Values[0].Bin, (std::vector<uint8_t>{0, 1}));

  testsupport::writeText(backupFile(), "null");
  loadBackups();
  EXPECT_TRUE(backupsSnapshot().empty());
  EXPECT_EQ(backupText(), "null");
}

TEST_F(BackupStore, CorruptFileIsKeptAsideAndNeverOverwritten) {
  testsupport::ScratchDir dir("corrupt");
  // Cut short, a number no double holds, and nesting past any real file.
  const std::string corrupts[] = {R"({"visualfx": {"values": [ {"root": "HKCU", )",
                                  R"({"visualfx": {"values": [ {"dword": 1e400} ]}})",
                                  std::string(1 << 20, '{')};
  for (const std::string& corrupt : corrupts) {
    testsupport::writeText(backupFile(), corrupt);
    loadBackups();
    EXPECT_TRUE(backupsSnapshot().empty());
    EXPECT_FALSE(base::pathExists(backupFile()));

    TestKey key("Corrupt");
    ASSERT_FALSE(registryTweak("after-corrupt", {dw("HKCU", key.path(), "V", 1)}).Apply());
    EXPECT_NE(backupText().find("after-corrupt"), std::string::npos);

    // The bad file sits beside backup.json under a new name, unchanged.
    int kept = 0;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(base::utf16(backupFile() + ".bad*").c_str(), &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do {
      ++kept;
      const std::string aside =
          base::joinPath(base::dirOf(backupFile()), base::utf8(found.cFileName));
      EXPECT_EQ(testsupport::readText(aside), corrupt);
      DeleteFileW(base::utf16(aside).c_str());
    } while (FindNextFileW(h, &found));
    FindClose(h);
    EXPECT_EQ(kept, 1);
    clearBackups();
    base::removeTree(backupFile());
  }
}

TEST_F(BackupStore, CorruptFileThatCannotBeMovedAsideBlocksSaving) {
  const std::string corrupt = "{\"visualfx\": [";
  testsupport::writeText(backupFile(), corrupt);
  HANDLE held = CreateFileW(base::utf16(backupFile()).c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  loadBackups();
  TestKey key("Blocked");
  base::Error e = registryTweak("blocked", {dw("HKCU", key.path(), "V", 1)}).Apply();
  CloseHandle(held);
  EXPECT_EQ(e.message().rfind("couldn't save backup, nothing changed: ", 0), 0u) << e.message();
  EXPECT_FALSE(rawRead("HKCU", key.path(), "V").found);
  EXPECT_EQ(testsupport::readText(backupFile()), corrupt);
  loadBackups();  // once it can be moved aside, saving works again
  EXPECT_FALSE(registryTweak("blocked", {dw("HKCU", key.path(), "V", 1)}).Apply());
}

TEST_F(TweakUndo, PutsBackAValueOfAnotherTypeByteForByte) {
  TestKey key("QwordTweak");
  const std::vector<uint8_t> qword = {9, 8, 7, 6, 5, 4, 3, 2};
  rawWrite("HKCU", key.path(), "Q", REG_QWORD, qword);
  Tweak t = registryTweak("qword", {dw("HKCU", key.path(), "Q", 1)});
  ASSERT_FALSE(t.Apply());
  EXPECT_EQ(rawRead("HKCU", key.path(), "Q").type, uint32_t(REG_DWORD));
  clearBackups();
  loadBackups();  // the raw bytes survive backup.json
  ASSERT_FALSE(t.Undo());
  RawValue back = rawRead("HKCU", key.path(), "Q");
  EXPECT_EQ(back.type, uint32_t(REG_QWORD));
  EXPECT_EQ(back.data, qword);
}
