#include <windows.h>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/handle.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "tests/support/fixtures.h"

namespace {

using testsupport::ScratchDir;

TEST(Files, AtomicWriteReplacesWholeFileAndLeavesNoTemporaryFile) {
  ScratchDir dir("atomic");
  const std::string path = dir.file("settings.json");
  ASSERT_FALSE(base::writeFileAtomic(path, "first version, longer"));
  ASSERT_FALSE(base::writeFileAtomic(path, "second"));
  EXPECT_EQ(testsupport::readText(path), "second");
  WIN32_FIND_DATAW found;
  base::UniqueFind find(FindFirstFileW(base::utf16(dir.file("*")).c_str(), &found));
  int files = 0;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
  } while (FindNextFileW(find.get(), &found));
  EXPECT_EQ(files, 1);
}

TEST(Files, AtomicWriteIntoMissingFolderFailsWithoutCreatingAnything) {
  ScratchDir dir("atomic-missing");
  EXPECT_TRUE(base::writeFileAtomic(dir.file("nope\\x.json"), "data"));
  EXPECT_FALSE(base::pathExists(dir.file("nope")));
}

TEST(Files, KeepAsideMovesTheFileToAFreshNameEachTime) {
  ScratchDir dir("aside");
  const std::string path = dir.file("backup.json");
  testsupport::writeText(path, "{broken");
  auto first = base::keepAside(path);
  ASSERT_TRUE(first.ok()) << first.error.message();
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
  ASSERT_FALSE(base::makeDirs(deep));
  testsupport::writeText(deep + "\\f.txt", "x");
  testsupport::writeText(dir.file("a\\g.txt"), "y");
  ASSERT_FALSE(base::removeTree(dir.file("a")));
  EXPECT_FALSE(base::pathExists(dir.file("a")));
}

TEST(Files, PathPieces) {
  EXPECT_EQ(base::joinPath("C:\\ProgramData", "Tessarune"), "C:\\ProgramData\\Tessarune");
  EXPECT_EQ(base::joinPath("C:\\", "x"), "C:\\x");
  EXPECT_EQ(base::dirOf("C:\\a\\b.json"), "C:\\a");
  EXPECT_EQ(base::dirOf("C:\\b.json"), "C:\\");
  EXPECT_EQ(base::baseName("C:\\a\\Tessarune.exe"), "Tessarune.exe");
}

TEST(WinError, GivesTheSystemTextWithoutClosingStop) {
  const std::string text = base::winErrorText(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), '.');
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(base::winErrorText(0x2FFFFFFF), "Windows error 805306367");
}

}  // namespace
