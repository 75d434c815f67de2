// The walk every delete goes through, raced the way a standard user would race it: entries are
// swapped for links from Linux (where no Windows sharing mode can stop a rename) between the
// listing and the delete, and renames from Windows are tried while the walk holds a folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>

#include "base/files.h"
#include "base/handle.h"
#include "base/tree.h"
#include "base/utf.h"
#include "tests/support/fixtures.h"
#include "tests/support/links.h"

namespace {

using testsupport::ScratchDir;

bool rename(const std::string& from, const std::string& to) {
  return MoveFileExW(base::utf16(from).c_str(), base::utf16(to).c_str(), 0);
}

// A tree to walk and, beside it, the user's own files that no walk may reach.
class Tree : public testing::Test {
 protected:
  void SetUp() override {
    testsupport::writeText(root.file("file.txt"), "junk");
    testsupport::writeText(root.file("sub\\inner.txt"), "junk");
    testsupport::writeText(root.file("sub\\deeper\\leaf.txt"), "junk");
    testsupport::writeText(outside.file("mine.txt"), "the user's own");
    testsupport::writeText(outside.file("deep\\more.txt"), "the user's own");
  }
  void TearDown() override {
    for (const char* link : {"file.txt", "sub"})
      if (base::pathExists(root.file(link + std::string(".away"))))
        testsupport::removeLink(root.file(link));
  }
  void expectOutsideUntouched() {
    EXPECT_EQ(testsupport::readText(outside.file("mine.txt")), "the user's own");
    EXPECT_EQ(testsupport::readText(outside.file("deep\\more.txt")), "the user's own");
  }

  ScratchDir root{"tree"};
  ScratchDir outside{"outside"};
};

TEST_F(Tree, AnEntrySwappedForALinkAfterTheListingIsNeitherEnteredNorDeleted) {
  std::set<std::string> seen;
  base::Error fileRemoval;
  const base::Error walked =
      base::walkTree(root.path(), 5, [&](const base::HeldFolder& in, const base::TreeEntry& e) {
        seen.insert(e.name);
        if (e.name == "sub") {
          testsupport::moveAside(e.path);
          testsupport::plantLink(e.path, outside.path());
        } else if (e.name == "file.txt") {
          testsupport::moveAside(e.path);
          testsupport::plantLink(e.path, outside.file("mine.txt"));
          fileRemoval = in.removeFile(e);
        }
        return true;
      });
  EXPECT_FALSE(walked);
  EXPECT_TRUE(fileRemoval) << "the delete went through a link swapped in after the listing";
  // The swapped-in folder link was not entered: nothing of the outside folder was visited.
  EXPECT_EQ(seen, (std::set<std::string>{"file.txt", "sub"}));
  expectOutsideUntouched();
}

TEST_F(Tree, AFolderTheWalkIsInsideCannotBeRenamedFromWindows) {
  bool tried = false;
  base::walkTree(root.path(), 5, [&](const base::HeldFolder&, const base::TreeEntry& e) {
    if (e.name != "leaf.txt") return true;
    tried = true;
    // The walk holds root, sub and deeper: none of them can be swapped while it is inside.
    for (const std::string& held : {root.path(), root.file("sub"), root.file("sub\\deeper")}) {
      EXPECT_FALSE(rename(held, held + ".moved")) << held;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << held;
    }
    return true;
  });
  EXPECT_TRUE(tried);
  // Once the walk has left, the same renames go through.
  EXPECT_TRUE(rename(root.file("sub\\deeper"), root.file("sub\\deeper.moved")));
  EXPECT_TRUE(rename(root.file("sub"), root.file("sub.moved")));
}

TEST_F(Tree, EmptyingDeletesEverythingInsideAndNothingBehindALink) {
  testsupport::plantLink(root.file("sub\\docs"), outside.path());
  testsupport::writeText(root.file("readonly.dat"), "junk");
  SetFileAttributesW(base::utf16(root.file("readonly.dat")).c_str(), FILE_ATTRIBUTE_READONLY);
  base::emptyTree(root.path());
  EXPECT_TRUE(base::isDir(root.path()));
  for (const char* gone : {"file.txt", "readonly.dat", "sub\\inner.txt", "sub\\deeper"})
    EXPECT_FALSE(base::pathExists(root.file(gone))) << gone;
  expectOutsideUntouched();
  // A link given as the tree itself is not emptied through.
  base::removeTree(root.file("sub\\docs"));
  EXPECT_FALSE(base::emptyTree(root.file("sub\\docs")).message().empty());
  expectOutsideUntouched();
  if (base::pathExists(root.file("sub\\docs"))) testsupport::removeLink(root.file("sub\\docs"));
  // Nor is a tree reached through a link above it.
  testsupport::plantLink(root.file("above"), outside.path());
  EXPECT_FALSE(base::emptyTree(root.file("above\\deep")).message().empty());
  testsupport::removeLink(root.file("above"));
  expectOutsideUntouched();
}

TEST_F(Tree, AFileIsDeletedOnlyOnceNothingHoldsItAndAGoneFileCountsAsDeleted) {
  const std::string file = root.file("file.txt");
  {
    base::UniqueHandle held(CreateFileW(base::utf16(file).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    EXPECT_TRUE(base::removeFile(file, {2, std::chrono::milliseconds(1)}));
    EXPECT_TRUE(base::pathExists(file));
  }
  EXPECT_FALSE(base::removeFile(file));
  EXPECT_FALSE(base::pathExists(file));
  EXPECT_FALSE(base::removeFile(file));
  EXPECT_FALSE(base::removeFile(root.file("missing\\file.txt")));
}

}  // namespace
