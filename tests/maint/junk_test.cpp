// Junk cleaning on real folders of known sizes: nested folders, a read-only file, a file held
// open, and links planted from Linux that point at a folder of the user's own files, which
// must come through every scan and clean untouched and uncounted. The Recycle Bin is filled
// through the shell and emptied for real (Wine keeps it in the Linux trash of the test home).
#include "maint/junk.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/files.h"
#include "base/folders.h"
#include "base/handle.h"
#include "base/utf.h"
#include "maint/junk_rules.h"
#include "maint/upkeep_actions.h"
#include "tests/support/fixtures.h"
#include "tests/support/services.h"
#include "tests/support/links.h"

namespace maint {
namespace {

using testsupport::EnvOverride;
using testsupport::ScratchDir;

TEST(JunkRules, FoldersAreUsedOnlyWhenAbsoluteAndCoveringNothingKept) {
  struct Case {
    const char* base;
    const char* rest;
    const char* folder;
  } targets[] = {
      {"C:\\Users\\me\\AppData\\Local", "D3DSCache", "C:\\Users\\me\\AppData\\Local\\D3DSCache"},
      {"\\\\server\\share", "Temp", "\\\\server\\share\\Temp"},
      {"C:\\Windows", "", "C:\\Windows"},
      {"", "D3DSCache", ""},  // an unset variable never becomes .\D3DSCache
      {"AppData", "D3DSCache", ""},
      {"C:", "Temp", ""},  // the working folder of drive C
      {"\\Temp", "x", ""},
  };
  for (const Case& c : targets) EXPECT_EQ(targetFolder(c.base, c.rest), c.folder) << c.base;

  struct Cover {
    const char* folder;
    const char* kept;
    bool covers;
  } covers[] = {
      {"C:\\Users\\me", "C:\\Users\\me", true},
      {"c:/users/ME/", "C:\\Users\\me", true},
      {"C:\\Users", "C:\\Users\\me", true},
      {"C:\\", "C:\\Windows", true},
      {"C:\\Windows\\Temp", "C:\\Windows", false},
      {"C:\\Users\\me\\AppData\\Local\\Temp", "C:\\Users\\me", false},
      {"C:\\Users\\meadow", "C:\\Users\\me", false},
      {"C:\\Win", "C:\\Windows", false},
      {"C:\\Temp", "", false},
  };
  for (const Cover& c : covers)
    EXPECT_EQ(coversFolder(c.folder, c.kept), c.covers) << c.folder << " / " << c.kept;
}

// The folders emptied as administrator come from the system: a user can set SystemRoot and
// ProgramData in HKCU\Environment, and the program inherits them.
TEST(Junk, TargetsInOrderWithoutUnusableFolders) {
  ScratchDir elsewhere("elsewhere");
  EnvOverride local("LOCALAPPDATA", "");
  EnvOverride tmp("TMP", "");
  EnvOverride temp("TEMP", "");  // GetTempPath now answers the profile, never to be emptied
  EnvOverride root("SystemRoot", elsewhere.path());
  EnvOverride programData("ProgramData", elsewhere.path());
  const auto targets = cleanTargets();
  std::vector<std::string> ids, paths;
  for (const auto& t : targets) {
    ids.push_back(t.id);
    paths.push_back(t.path);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"usertemp", "wintemp", "d3d", "nvdx", "nvgl", "amd",
                                           "wer", "wu"}));
  const std::string data = base::knownFolder(FOLDERID_ProgramData).value;
  const std::string windows = base::windowsFolder();
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(paths, (std::vector<std::string>{"", windows + "\\Temp", "", "", "", "",
                                             data + "\\Microsoft\\Windows\\WER",
                                             windows + "\\SoftwareDistribution\\Download"}));
  EXPECT_EQ(targets[2].name, "DirectX shader cache");
  EXPECT_EQ(targets[2].desc, "Rebuilds the next time you launch a game");
  // The page never sees a path.
  EXPECT_EQ(base::encode(base::Json(targets[6])),
            R"({"id":"wer","name":"Error reports","desc":"Crash reports Windows has already )"
            R"(sent or queued","bytes":0})");
}

void writeBytes(const std::string& path, size_t bytes) {
  testsupport::writeText(path, std::string(bytes, 'x'));
}

// A symbolic link made from Linux: Wine shows it as a directory with the reparse attribute.
void plantLink(const std::string& link, const std::string& target) {
  testsupport::plantLink(link, target);
  ASSERT_EQ(GetFileAttributesW(base::utf16(link).c_str()),
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

using testsupport::removeLink;

// A user's temp folder full of junk, and beside it the user's documents, linked from inside
// the temp folder twice (at the top and deep inside).
class JunkFolder : public testing::Test {
 protected:
  void SetUp() override {
    writeBytes(temp.file("setup.log"), 1000);
    writeBytes(temp.file("Installer\\payload.cab"), 2500);
    writeBytes(temp.file("Installer\\deep\\er\\part.bin"), 123);
    writeBytes(temp.file("readonly.dat"), 700);
    SetFileAttributesW(base::utf16(temp.file("readonly.dat")).c_str(), FILE_ATTRIBUTE_READONLY);
    writeBytes(temp.file("held.tmp"), 333);
    writeBytes(documents.file("letter.txt"), 4096);
    writeBytes(documents.file("Photos\\holiday.jpg"), 10000);
    plantLink(temp.file("My Documents"), documents.path());
    plantLink(temp.file("Installer\\deep\\docs"), documents.path());
  }
  void TearDown() override {
    for (const char* link : {"My Documents", "Installer\\deep\\docs"})
      if (base::pathExists(temp.file(link))) removeLink(temp.file(link));
  }

  static constexpr int64_t kJunk = 1000 + 2500 + 123 + 700;
  static constexpr int64_t kHeld = 333;
  static constexpr int64_t kUserFiles = 4096 + 10000;

  ScratchDir temp{"temp"};
  ScratchDir documents{"documents"};
  EnvOverride tmp{"TMP", temp.path()};
  EnvOverride tempVariable{"TEMP", temp.path()};
};

TEST_F(JunkFolder, ScanCountsEveryFileOnceAndNothingBehindLinks) {
  EXPECT_EQ(dirSize(temp.path()), kJunk + kHeld);
  EXPECT_EQ(dirSize(documents.path()), kUserFiles);
  EXPECT_EQ(dirSize(temp.file("missing")), 0);
  const auto targets = scanJunk();
  ASSERT_EQ(targets.size(), 9u);
  EXPECT_EQ(targets[0].id, "usertemp");
  EXPECT_EQ(targets[0].bytes, kJunk + kHeld);
  EXPECT_EQ(targets[2].bytes, 0);  // no shader cache in this profile
  EXPECT_EQ(targets[8].id, "recycle");
  EXPECT_EQ(targets[8].name, "Recycle Bin");
  EXPECT_EQ(targets[8].desc, "Everything you've deleted - this can't be undone");
}

TEST_F(JunkFolder, CleaningFreesWhatItCanKeepsFilesInUseAndNeverFollowsALink) {
  base::UniqueHandle held(CreateFileW(base::utf16(temp.file("held.tmp")).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  const base::Reply reply = actionCleanJunk({base::Json::array({"usertemp", "nonsense", "d3d"})});
  ASSERT_FALSE(reply.error);
  // Unknown ids are left out; a selected target with nothing to free maps to 0.
  EXPECT_EQ(base::encode(reply.result),
            base::strf(R"({"d3d":0,"usertemp":%lld})", static_cast<long long>(kJunk)));
  EXPECT_TRUE(base::isDir(temp.path()));
  EXPECT_TRUE(base::pathExists(temp.file("held.tmp")));
  for (const char* gone : {"setup.log", "Installer\\payload.cab", "readonly.dat"})
    EXPECT_FALSE(base::pathExists(temp.file(gone))) << gone;
  EXPECT_EQ(testsupport::readText(documents.file("letter.txt")), std::string(4096, 'x'));
  EXPECT_EQ(testsupport::readText(documents.file("Photos\\holiday.jpg")), std::string(10000, 'x'));
  EXPECT_EQ(dirSize(documents.path()), kUserFiles);
  // Whatever stayed is exactly the file in use (links count nothing).
  EXPECT_EQ(dirSize(temp.path()), kHeld);
}

TEST_F(JunkFolder, AFolderThatIsItselfALinkIsNeitherMeasuredNorEmptied) {
  EXPECT_EQ(emptyDir(temp.file("My Documents")), 0);
  EXPECT_EQ(dirSize(documents.path()), kUserFiles);
  // Too short to be anything but a drive root.
  EXPECT_EQ(emptyDir("C:\\"), 0);
}

// TMP and TEMP are the user's to set (HKCU\Environment), and the program empties the folder
// they name as administrator: only the profile's own temp folder, or a folder named Temp or Tmp
// that is no known folder by identity, is taken. Anything else shows why and loses nothing.
TEST(JunkTemp, OnlyATempFolderThatIsNoKnownFolderIsEmptied) {
  const std::string profile = base::knownFolder(FOLDERID_Profile).value;
  const std::string local = base::knownFolder(FOLDERID_LocalAppData).value;
  const std::string documents = base::knownFolder(FOLDERID_Documents).value;
  ASSERT_FALSE(profile.empty() || local.empty() || documents.empty());
  const std::string ownTemp = base::joinPath(profile, "AppData\\Local\\Temp");
  base::makeDirs(ownTemp);
  base::makeDirs(documents);
  ScratchDir scratch("temps");
  base::makeDirs(scratch.file("Temp"));
  base::makeDirs(scratch.file("junk"));
  base::makeDirs(scratch.file("linked"));
  plantLink(scratch.file("linked\\Tmp"), documents);
  wchar_t shortName[MAX_PATH];
  const DWORD n = GetShortPathNameW(base::utf16(local).c_str(), shortName, MAX_PATH);
  const std::string shortLocal = n > 0 && n < MAX_PATH ? base::utf8(shortName) : local;
  const std::string mine = base::joinPath(local, "tessarune-temp-test.txt");
  writeBytes(mine, 100);

  struct Case {
    std::string tmp;
    bool taken;
  } cases[] = {
      {ownTemp, true},
      {scratch.file("Temp"), true},
      {local, false},  // not a temp folder, and it holds the user's own files
      {shortLocal, false},
      {profile, false},
      {base::dirOf(profile), false},
      {base::windowsFolder(), false},
      {base::joinPath(base::windowsFolder(), "..\\Windows"), false},
      {scratch.file("junk"), false},
      {scratch.file("linked\\Tmp"), false},  // a link to the user's documents
      {"\\\\localhost\\C$\\" + local.substr(3), false},
  };
  for (const Case& c : cases) {
    EnvOverride tmp("TMP", c.tmp);
    EnvOverride temp("TEMP", c.tmp);
    const cleanTarget t = scanJunk().front();
    ASSERT_EQ(t.id, "usertemp");
    EXPECT_EQ(t.error.empty(), c.taken) << c.tmp << ": " << t.error;
    EXPECT_EQ(t.path.empty(), !c.taken) << c.tmp;
    if (!c.taken) {
      EXPECT_EQ(t.bytes, 0) << c.tmp;
      EXPECT_TRUE(base::encode(base::Json(t)).find("\"error\":") != std::string::npos);
      EXPECT_EQ(cleanJunk({"usertemp"}), (std::map<std::string, int64_t>{{"usertemp", 0}}));
      EXPECT_TRUE(base::pathExists(mine)) << c.tmp;
    }
  }
  EXPECT_EQ(testsupport::readText(mine), std::string(100, 'x'));
  base::removeTree(mine);
  removeLink(scratch.file("linked\\Tmp"));
}

TEST(Junk, UpdateDownloadsAreEmptiedWithTheServicesStoppedAroundIt) {
  // Windows Update and its transfer service are stopped and started again: each runs again
  // afterwards, in a new process.
  ASSERT_TRUE(testsupport::ensureRunning("wuauserv"));
  ASSERT_TRUE(testsupport::ensureRunning("bits"));
  const DWORD updatesBefore = testsupport::serviceProcess("wuauserv");
  const DWORD transfersBefore = testsupport::serviceProcess("bits");
  const std::string downloads =
      base::joinPath(base::windowsFolder(), "SoftwareDistribution\\Download");
  ScratchDir decoy("windows");
  EnvOverride root("SystemRoot", decoy.path());
  writeBytes(base::joinPath(downloads, "a1b2\\update.cab"), 5000);
  writeBytes(decoy.file("SoftwareDistribution\\Download\\mine.txt"), 10);
  const auto freed = cleanJunk({"wu"});
  EXPECT_EQ(freed, (std::map<std::string, int64_t>{{"wu", 5000}}));
  EXPECT_TRUE(base::isDir(downloads));
  EXPECT_EQ(dirSize(downloads), 0);
  EXPECT_EQ(dirSize(decoy.path()), 10);  // the folder the variable names is not Windows'
  const DWORD updatesAfter = testsupport::serviceProcess("wuauserv");
  const DWORD transfersAfter = testsupport::serviceProcess("bits");
  EXPECT_NE(updatesAfter, 0u);
  EXPECT_NE(transfersAfter, 0u);
  EXPECT_NE(updatesAfter, updatesBefore);
  EXPECT_NE(transfersAfter, transfersBefore);
}

// Files deleted through the shell with undo land in the Recycle Bin.
void recycle(const std::string& path) {
  std::wstring from = base::utf16(path);
  from.push_back(L'\0');  // the list ends with an empty name
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  ASSERT_EQ(SHFileOperationW(&op), 0) << path;
}

TEST(Junk, TheRecycleBinIsMeasuredAndEmptiedWithoutAsking) {
  ScratchDir deleted("deleted");
  writeBytes(deleted.file("old.txt"), 6000);
  writeBytes(deleted.file("older.txt"), 4000);
  const int64_t before = recycleBinSize();
  recycle(deleted.file("old.txt"));
  recycle(deleted.file("older.txt"));
  EXPECT_EQ(recycleBinSize(), before + 10000);
  EXPECT_EQ(scanJunk().back().bytes, before + 10000);
  const auto freed = cleanJunk({"recycle"});
  EXPECT_EQ(freed, (std::map<std::string, int64_t>{{"recycle", before + 10000}}));
  EXPECT_EQ(recycleBinSize(), 0);
}

}  // namespace
}  // namespace maint
