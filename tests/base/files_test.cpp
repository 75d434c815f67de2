/*
 * Exercises the file helpers on real files in scratch folders: whole-file replacement, refusal of
 * links, telling an absent file from an unreadable one, moving files aside, and making and
 * removing trees. To reach failures halfway through a replacement, one test swaps the replace step
 * for a function that acts them out, steered by two globals set and cleared around each write. A
 * base::Error is true when something failed, so ASSERT_FALSE around a call means that it must
 * succeed.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/handle.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "tests/support/fixtures.h"
#include "tests/support/links.h"

namespace {

using testsupport::ScratchDir;

TEST(Files, AtomicWriteReplacesWholeFileAndLeavesNoTemporaryFile) {
  ScratchDir dir("atomic");
  const std::string path = dir.file("settings.json");
  // The first text is the longer one, so an overwrite in place that didn't truncate would leave
  // its tail behind "second".
  ASSERT_FALSE(base::writeFileAtomic(path, "first version, longer"));
  ASSERT_FALSE(base::writeFileAtomic(path, "second"));
  EXPECT_EQ(testsupport::readText(path), "second");
  WIN32_FIND_DATAW found;
  base::UniqueFind find(FindFirstFileW(base::utf16(dir.file("*")).c_str(), &found));
  int files = 0;
  do {
    // The pattern also returns the . and .. entries, which are directories; counting files alone
    // makes a leftover temporary file show up as 2.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
  } while (FindNextFileW(find.get(), &found));
  EXPECT_EQ(files, 1);
}

TEST(Files, AtomicWriteIntoMissingFolderFailsWithoutCreatingAnything) {
  ScratchDir dir("atomic-missing");
  EXPECT_TRUE(base::writeFileAtomic(dir.file("nope\\x.json"), "data"));
  EXPECT_FALSE(base::pathExists(dir.file("nope")));
}

// How a stand-in for ReplaceFileW stops halfway, as Windows documents it can.
enum class Halfway {
  keepsBoth,    // 1175, or 1176 with a backup name: nothing was renamed
  oldToBackup,  // 1177: the old file went to the backup name, the target name is empty
  oldGone,      // 1176 without a backup name: the old content is gone
};
struct HalfwayCase {
  const char* name;
  Halfway step;
  DWORD code;
  bool newHeld;  // the new file cannot be moved either (another program holds it)
  // The content the target must hold after the write; the next field says whether the write must
  // also report an error.
  const char* ends;
  bool fails;
};
// Read without a null check by replaceHalfway, so it must point at a live case before a write
// reaches the replace step.
const HalfwayCase* halfway = nullptr;
HANDLE heldNew = INVALID_HANDLE_VALUE;

// Takes the place of the replace step: does to the files what the current case asks, then reports
// failure by returning 0 with the case's code as the last error.
int replaceHalfway(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup) {
  if (halfway->step == Halfway::oldToBackup) MoveFileExW(replaced, backup, 0);
  if (halfway->step == Halfway::oldGone) DeleteFileW(replaced);
  // Sharing only reading means the new file can be neither renamed nor deleted until heldNew is
  // closed.
  if (halfway->newHeld)
    heldNew =
        CreateFileW(replacement, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // Comes last because the file calls above can change the last error themselves.
  SetLastError(halfway->code);
  return 0;
}

// Sorted because the order of a folder listing is not something a comparison can rely on.
std::vector<std::string> fileNames(const std::string& folder) {
  std::vector<std::string> names = base::entryNames(folder);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Files, AReplaceThatStopsHalfwayLeavesTheOldContentOrTheNew) {
  // In the second case the target name is empty and the new file is free to move, so the write
  // still ends with "new" and succeeds. In the third the new file is held, so the old one must
  // come back from the backup name and the write must fail.
  const HalfwayCase cases[] = {
      {"nothing renamed", Halfway::keepsBoth, ERROR_UNABLE_TO_MOVE_REPLACEMENT, false, "old", true},
      {"old under the backup name", Halfway::oldToBackup, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, false,
       "new", false},
      {"old under the backup name, new held", Halfway::oldToBackup,
       ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, true, "old", true},
      {"old gone", Halfway::oldGone, ERROR_UNABLE_TO_MOVE_REPLACEMENT, false, "new", false},
  };
  for (const HalfwayCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("halfway");
    const std::string path = dir.file("options.txt");
    testsupport::writeText(path, "old");
    halfway = &c;
    const base::ReplaceStep before = base::setReplaceStep(&replaceHalfway);
    const base::Error e = base::writeFileAtomic(path, "new", {.keepExisting = true});
    // Put back before the checks, so that no later write reaches replaceHalfway, whose case
    // pointer leads into this test's own array.
    base::setReplaceStep(before);
    // The exchange resets the global, so the next case can't close the same handle again.
    if (heldNew != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(heldNew, INVALID_HANDLE_VALUE));
    EXPECT_EQ(testsupport::readText(path), c.ends);
    EXPECT_EQ(static_cast<bool>(e), c.fails) << e.message();
    // A held new file can't be deleted during the write, so only the other cases must leave the
    // target alone in the folder.
    if (!c.newHeld) {
      EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"options.txt"});
    }
  }
}

TEST(Files, AUsersFileKeepsItsAttributesAndALinkInItsPlaceIsRefused) {
  ScratchDir dir("keep");
  const std::string path = dir.file("options.txt");
  testsupport::writeText(path, "old");
  const std::wstring wide = base::utf16(path);
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  ASSERT_FALSE(base::writeFileAtomic(path, "new", {.keepExisting = true}));
  EXPECT_EQ(testsupport::readText(path), "new");
  EXPECT_EQ(GetFileAttributesW(wide.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  // Windows refuses to delete a read-only file, so the attribute goes before the scratch folder is
  // cleaned up.
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);

  // Wine shows a Linux link as one only when it leads to a folder, so this one does.
  const std::string elsewhere = dir.file("elsewhere");
  testsupport::writeText(elsewhere + "\\keep.txt", "not a settings file");
  const std::string link = dir.file("linked.txt");
  testsupport::plantLink(link, elsewhere);
  EXPECT_EQ(base::writeFileAtomic(link, "new", {.keepExisting = true}), base::linkRefused(link));
  EXPECT_EQ(base::readFileItself(link).error, base::linkRefused(link));
  EXPECT_EQ(testsupport::readText(elsewhere + "\\keep.txt"), "not a settings file");
  testsupport::removeLink(link);
}

TEST(Files, AUsersFileInAFolderThatIsALinkIsRefusedAtEveryLevel) {
  ScratchDir dir("linked-folders");
  const std::string elsewhere = dir.file("elsewhere");
  testsupport::writeText(elsewhere + "\\Config\\options.txt", "not yours");
  const std::string link = dir.file("Game");
  testsupport::plantLink(link, elsewhere);
  // The link right above the file, and two levels above it.
  for (const std::string& path : {link + "\\options.txt", link + "\\Config\\options.txt"}) {
    SCOPED_TRACE(path);
    // At either depth the error names the folder that is the link, not the file asked for.
    EXPECT_EQ(base::writeFileAtomic(path, "new", {.keepExisting = true}), base::linkRefused(link));
  }
  EXPECT_FALSE(base::pathExists(elsewhere + "\\options.txt"));
  EXPECT_EQ(testsupport::readText(elsewhere + "\\Config\\options.txt"), "not yours");
  testsupport::removeLink(link);
}

TEST(Files, OnlyAFileThatIsNotThereReadsAsMissing) {
  ScratchDir dir("itself");
  const std::string path = dir.file("flags.json");
  testsupport::writeText(path, "{}");
  auto read = base::readFileItself(path);
  ASSERT_TRUE(read.ok());
  EXPECT_FALSE(read.value.missing);
  EXPECT_EQ(read.value.data, "{}");
  EXPECT_TRUE(base::readFileItself(dir.file("none.json")).value.missing);
  // Windows reports an absent parent folder with a different code from an absent file; both must
  // count as missing.
  EXPECT_TRUE(base::readFileItself(dir.file("none\\flags.json")).value.missing);
  // Held by another program that shares nothing: an error, not an absent file.
  base::UniqueHandle held(
      CreateFileW(base::utf16(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  read = base::readFileItself(path);
  EXPECT_TRUE(read.error);
  EXPECT_FALSE(read.value.missing);
}

TEST(Files, KeepAsideMovesTheFileToAFreshNameEachTime) {
  ScratchDir dir("aside");
  const std::string path = dir.file("backup.json");
  testsupport::writeText(path, "{broken");
  auto first = base::keepAside(path);
  ASSERT_TRUE(first.ok()) << first.error.message();
  // The same name is used again, so the second move meets the first kept file and must not replace
  // it.
  testsupport::writeText(path, "{broken again");
  auto second = base::keepAside(path);
  ASSERT_TRUE(second.ok()) << second.error.message();
  EXPECT_NE(first.value, second.value);
  EXPECT_FALSE(base::pathExists(path));
  EXPECT_EQ(testsupport::readText(first.value), "{broken");
  EXPECT_EQ(testsupport::readText(second.value), "{broken again");
}

TEST(Files, MakeDirsCreatesParentsAndRemoveTreeDeletesEverything) {
  ScratchDir dir("tree");
  const std::string deep = dir.file("a\\b\\c");
  ASSERT_FALSE(base::makeDirs(deep));
  // Folders that already exist are a success, not an error.
  ASSERT_FALSE(base::makeDirs(deep));
  testsupport::writeText(deep + "\\f.txt", "x");
  testsupport::writeText(dir.file("a\\g.txt"), "y");
  // Windows removes only empty folders, so the files at both depths have to go before their
  // parents.
  ASSERT_FALSE(base::removeTree(dir.file("a")));
  EXPECT_FALSE(base::pathExists(dir.file("a")));
}

TEST(Files, PathPieces) {
  EXPECT_EQ(base::joinPath("C:\\ProgramData", "Tessarune"), "C:\\ProgramData\\Tessarune");
  EXPECT_EQ(base::joinPath("C:\\", "x"), "C:\\x");
  EXPECT_EQ(base::dirOf("C:\\a\\b.json"), "C:\\a");
  // The root keeps its backslash, since C: alone means the current folder on that drive.
  EXPECT_EQ(base::dirOf("C:\\b.json"), "C:\\");
  EXPECT_EQ(base::baseName("C:\\a\\Tessarune.exe"), "Tessarune.exe");
}

TEST(WinError, GivesTheSystemTextWithoutClosingStop) {
  const std::string text = base::winErrorText(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), '.');
  EXPECT_NE(text.back(), '\n');
  // A code the system has no text for falls back to its decimal number: 0x2FFFFFFF is 805306367.
  EXPECT_EQ(base::winErrorText(0x2FFFFFFF), "Windows error 805306367");
}

}  // namespace
