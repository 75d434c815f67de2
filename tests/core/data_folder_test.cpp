// The data folder is kept for Administrators alone: a new one is made with a protected access
// list, one that others could change is taken over (and the log says so), and a state file
// someone else made is set aside unread. Wine does not enforce access lists or owners, so these
// tests read back what the program set, and plant what an attacker would with the owners they
// would have.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/folders.h"
#include "base/handle.h"
#include "base/security.h"
#include "base/utf.h"
#include "core/activity.h"
#include "core/datadir.h"
#include "core/settings.h"
#include "core/state_access.h"
#include "tests/support/fixtures.h"
#include "tests/support/links.h"

namespace {

using testsupport::ScratchDir;

// A security descriptor made from SDDL, freed when it goes.
struct Descriptor {
  PSECURITY_DESCRIPTOR sd = nullptr;
  explicit Descriptor(const wchar_t* sddl) {
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr);
  }
  ~Descriptor() { LocalFree(sd); }
};

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names = base::entryNames(folder);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> newestActivity(size_t n) {
  std::vector<std::string> lines;
  for (const auto& entry : core::readActivity()) {
    if (lines.size() == n) break;
    lines.insert(lines.begin(), entry.action + " / " + entry.detail);
  }
  return lines;
}

// The data folder's own access: owned by Administrators, inheriting nothing, full control for
// SYSTEM and Administrators passed on to everything inside, nothing for anyone else.
TEST(DataFolderAccess, AdministratorsAndSystemAlone) {
  Descriptor made(core::kDataFolderAccess);
  ASSERT_NE(made.sd, nullptr);
  PSID owner = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(made.sd, &owner, &defaulted));
  EXPECT_TRUE(IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(made.sd, &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED) << "inherited entries would widen it";
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(made.sd, &present, &dacl, &defaulted));
  ASSERT_TRUE(present && dacl);
  ASSERT_EQ(dacl->AceCount, 2u);
  const WELL_KNOWN_SID_TYPE expected[] = {WinLocalSystemSid, WinBuiltinAdministratorsSid};
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, &entry));
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(allowed->Mask, static_cast<ACCESS_MASK>(FILE_ALL_ACCESS));
    EXPECT_EQ(allowed->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    EXPECT_TRUE(IsWellKnownSid(const_cast<DWORD*>(&allowed->SidStart), expected[i]));
  }
  EXPECT_FALSE(base::descriptorOpenToOthers(made.sd));
}

// Which folders others may change, and so are taken over: the owner and every entry that
// allows a change count, inherited ones included.
TEST(DataFolderAccess, OpenToOthersWhenAnotherAccountOwnsOrMayChangeIt) {
  struct Case {
    const wchar_t* sddl;
    bool open;
  } cases[] = {
      {L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false},
      {L"O:SYD:(A;;FA;;;SY)(A;;0x1200a9;;;BU)(D;;FA;;;WD)", false},  // others may only read
      {L"O:BUD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", true},            // a user owns it
      {L"O:S-1-5-21-1-2-3-1001D:P(A;;FA;;;BA)", true},
      {L"O:BA", true},  // no list: anyone
      {L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)", true},
      // What ProgramData hands down: users may add files and folders.
      {L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;CI;0x116;;;BU)", true},
      {L"O:BAD:(A;OICIIO;GA;;;CO)", true},  // whoever makes a file there owns it
      {L"O:BAD:(A;;WD;;;AU)", true},        // may change the list itself
      {L"O:BAD:(A;;SD;;;IU)", true},        // may delete it
  };
  for (const Case& c : cases) {
    Descriptor d(c.sddl);
    ASSERT_NE(d.sd, nullptr) << base::utf8(c.sddl);
    EXPECT_EQ(base::descriptorOpenToOthers(d.sd), c.open) << base::utf8(c.sddl);
  }
  for (const char* sid : {"S-1-5-32-544", "S-1-5-18"}) {
    PSID made = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(base::utf16(sid).c_str(), &made));
    EXPECT_TRUE(base::trustedOwner(made)) << sid;
    LocalFree(made);
  }
  for (const char* sid : {"S-1-5-32-545", "S-1-1-0", "S-1-5-11", "S-1-5-21-1-2-3-1001"}) {
    PSID made = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(base::utf16(sid).c_str(), &made));
    EXPECT_FALSE(base::trustedOwner(made)) << sid;
    LocalFree(made);
  }
}

TEST(DataFolder, IsMadeWhereTheSystemSaysAndNeedsNoTakingOver) {
  ScratchDir dir("data-new");
  const core::chosenDataDir chosen = core::chooseDataDir(dir.file("pd"), "");
  ASSERT_FALSE(chosen.secured.error) << chosen.secured.error.message();
  EXPECT_EQ(chosen.path, dir.file("pd\\Tessarune"));
  EXPECT_TRUE(base::isDir(chosen.path));
  EXPECT_FALSE(chosen.secured.tookOver);
  EXPECT_FALSE(core::chooseDataDir(dir.file("pd"), "").secured.tookOver);
}

// Before the program first starts, a user can put a link (or a file) where the folder goes;
// the program never works through it. A file is kept aside and the folder made in its place; a
// link is removed where the system lets it (Wine does not), and otherwise the per-user folder is
// used. Either way the log says so and what the link points at is untouched.
TEST(DataFolder, ALinkOrFileInItsPlaceIsNeverWorkedThrough) {
  ScratchDir dir("data-planted");
  ScratchDir theirs("data-theirs");
  testsupport::writeText(theirs.file("backup.json"), R"({"x":{"values":null}})");
  base::makeDirs(dir.file("linked"));
  testsupport::plantLink(dir.file("linked\\Tessarune"), theirs.path());
  testsupport::writeText(dir.file("filed\\Tessarune"), "a file in the folder's place");

  for (const char* base : {"linked", "filed"}) {
    const core::chosenDataDir chosen = core::chooseDataDir(dir.file(base), dir.file("local"));
    ASSERT_FALSE(chosen.secured.error) << chosen.secured.error.message();
    EXPECT_TRUE(chosen.secured.tookOver) << base;
    EXPECT_EQ(chosen.secured.setAside,
              std::vector<std::string>{"Tessarune (a link or file in the folder's place)"});
    const DWORD attributes = GetFileAttributesW(base::utf16(chosen.path).c_str());
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY))
        << chosen.path;
    ASSERT_FALSE(core::writeStateFile(base::joinPath(chosen.path, "backup.json"), "{}"));
    core::logSecured(chosen.secured);
    EXPECT_EQ(newestActivity(2),
              (std::vector<std::string>{
                  "Data folder / Other accounts could change the data folder, so it was reset "
                  "to Administrators only",
                  "Data folder / Set aside Tessarune (a link or file in the folder's place)"}));
  }
  const auto filed = namesIn(dir.file("filed"));
  ASSERT_EQ(filed.size(), 2u);
  EXPECT_EQ(filed[0], "Tessarune");
  EXPECT_TRUE(filed[1].starts_with("Tessarune.bad-")) << filed[1];
  // What the link pointed at is untouched.
  EXPECT_EQ(testsupport::readText(theirs.file("backup.json")), R"({"x":{"values":null}})");
  EXPECT_EQ(namesIn(theirs.path()), std::vector<std::string>{"backup.json"});
  if (base::pathExists(dir.file("linked\\Tessarune")))
    testsupport::removeLink(dir.file("linked\\Tessarune"));
}

// A standard user can set ProgramData, SystemRoot and the rest in HKCU\Environment, and the
// elevated program inherits them: the system's folders never follow.
TEST(DataFolder, SystemFoldersDoNotFollowTheEnvironment) {
  ScratchDir dir("data-env");
  const auto before = base::knownFolder(FOLDERID_ProgramData);
  const std::string windows = base::windowsFolder();
  testsupport::EnvOverride programData("ProgramData", dir.path());
  testsupport::EnvOverride allUsers("ALLUSERSPROFILE", dir.path());
  testsupport::EnvOverride systemRoot("SystemRoot", dir.path());
  testsupport::EnvOverride windir("windir", dir.path());
  const auto after = base::knownFolder(FOLDERID_ProgramData);
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after.value, before.value);
  EXPECT_NE(after.value, dir.path());
  EXPECT_EQ(base::windowsFolder(), windows);
  EXPECT_NE(base::windowsFolder(), dir.path());
}

}  // namespace
