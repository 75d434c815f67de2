// Low-spec mode against real files in this test program's own folders: two Roblox
// installations (per user and per machine) and a version folder without the player, a
// Minecraft options.txt, Fortnite's settings file and Windows' visual-effects tweak, each
// applied at both levels and restored exactly. Running games are sleepers under their names.
#include "games/potato.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/handle.h"
#include "base/json.h"
#include "base/utf.h"
#include "core/activity.h"
#include "core/datadir.h"
#include "games/file_actions.h"
#include "games/fortnite.h"
#include "games/ini.h"
#include "games/minecraft.h"
#include "games/roblox.h"
#include "games/user_file.h"
#include "tests/games/file_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/links.h"
#include "tests/support/sleepers.h"
#include "system/backups.h"
#include "tweaks/tweak_list.h"

namespace games {
namespace {

using testfiles::readBytes;

// Paths built on this stay inside the test program's own tree, so the trees removed below it are
// ones the tests made.
std::string root() {
  return testsupport::testRoot();
}

// Ends in a backslash, so a version folder's name is appended directly.
std::string perUser() {
  return base::getEnv("LOCALAPPDATA") + "\\Roblox\\Versions\\";
}

std::string perMachine() {
  return root() + "\\Program Files (x86)\\Roblox\\Versions\\";
}

// Takes the version folder without a closing backslash. The file need not exist: the tests also
// use this path to check that none was made.
std::string flagFile(const std::string& version) {
  return version + "\\ClientSettings\\ClientAppSettings.json";
}

// Whether the log's newest entries hold this line.
bool logged(const std::string& detail) {
  // Both texts must match in full. The fixture deletes the log before each test, so a hit comes
  // from the running test and not from an earlier one.
  for (const core::activity& a : core::readActivity())
    if (a.action == "Potato graphics" && a.detail == detail) return true;
  return false;
}

// Packs each entry into its id and three marks, in the order installed, running, applied, with a
// dash for no. A Roblox that is installed, closed and applied gives "roblox:i-a ". A space follows
// the last entry too, so expected strings end in one.
std::string idsAndStates(const std::vector<potatoGame>& games) {
  std::string out;
  for (const potatoGame& g : games)
    out += g.id + ":" + (g.installed ? "i" : "-") + (g.running ? "r" : "-") +
           (g.applied ? "a" : "-") + " ";
  return out;
}

// Gives each test empty game folders, no low-spec backups and no history. The visual-effects tweak
// and the system backups lie outside this clean-up, so the tests that switch the tweak put it back
// and clear those backups themselves.
class Potato : public testing::Test {
 protected:
  // Cleaning first as well as last covers files left by a run that stopped halfway.
  void SetUp() override { clean(); }
  void TearDown() override { clean(); }
  static void clean() {
    base::removeTree(base::getEnv("LOCALAPPDATA") + "\\Roblox");
    base::removeTree(root() + "\\Program Files (x86)");
    base::removeTree(potatoDir());
    // Takes the whole folder around options.txt, which also removes a read-only file's or a link's
    // surroundings, so a test that needs the file has to write it first.
    base::removeTree(base::dirOf(mcOptionsPath()));
    base::removeTree(base::getEnv("LOCALAPPDATA") + "\\FortniteGame");
    base::removeTree(base::getEnv("LOCALAPPDATA") + "\\Tessarune");
    base::removeTree(core::logPath());
  }
  // Per-machine programs live in a folder of this test's own.
  testsupport::EnvOverride x86_{"ProgramFiles(x86)", root() + "\\Program Files (x86)"};
  // As members, both overrides are in place before SetUp runs and last until after TearDown.
  testsupport::EnvOverride programs_{"ProgramFiles", root() + "\\Program Files"};
};

// One key is the user's own and one is also set by the levels, so a merge must keep the first and
// replace the second: 3 becomes 0 at potato and 1 at clear. The uneven spacing and the CRLF would
// not survive re-encoding, so a byte comparison shows whether a restore used the original text.
const std::string kUserFlags =
    "{ \"FFlagUserSetting\": true,\r\n  \"DFIntTextureQualityOverride\": 3 }";

// The eight flags of the potato level plus the user's one, with sorted keys, two-space indents and
// bare line feeds. The file is compared as bytes, so a change in the encoder's layout breaks this
// text as well as a change in the flags.
const char* kPotatoFlagsWithUserSetting = R"({
  "DFFlagTextureQualityOverrideEnabled": true,
  "DFIntDebugFRMQualityLevelOverride": 1,
  "DFIntTextureQualityOverride": 0,
  "FFlagDisablePostFx": true,
  "FFlagUserSetting": true,
  "FIntDebugForceMSAASamples": 0,
  "FIntFRMMaxGrassDistance": 0,
  "FIntFRMMinGrassDistance": 0,
  "FIntGrassMovementReducedMotionFactor": 0
})";

// Walks one backup through its whole life: made by the first apply, kept by the second, extended
// by the third for a new version, and used up by the restore.
TEST_F(Potato, RobloxFlagsGoIntoEveryInstallationAndComeBackExactly) {
  // The two bytes only make the file exist. A version folder counts by having a file with the
  // player's name, so version-bbb, which holds just the Studio program, is passed over.
  testsupport::writeText(perUser() + "version-aaa\\RobloxPlayerBeta.exe", "MZ");
  testsupport::writeText(flagFile(perUser() + "version-aaa"), kUserFlags);
  testsupport::writeText(perUser() + "version-bbb\\RobloxStudioBeta.exe", "MZ");
  testsupport::writeText(perMachine() + "version-ccc\\RobloxPlayerBeta.exe", "MZ");
  // version-ccc is listed although it has no flag file yet: the list names where flags go, not
  // what is there. Per-user installations come first.
  EXPECT_EQ(robloxFlagFiles(), (std::vector<std::string>{flagFile(perUser() + "version-aaa"),
                                                         flagFile(perMachine() + "version-ccc")}));

  // These calls return an error that tests true when something failed, so ASSERT_FALSE demands
  // success.
  ASSERT_FALSE(applyRoblox("potato"));
  EXPECT_EQ(readBytes(flagFile(perUser() + "version-aaa")), kPotatoFlagsWithUserSetting);
  auto created = base::decode(readBytes(flagFile(perMachine() + "version-ccc")));
  ASSERT_TRUE(created.ok());
  // Eight and not nine, because this installation had no flag file and so no user setting to keep.
  EXPECT_EQ(created.value.size(), 8u);
  EXPECT_EQ(created.value["DFIntDebugFRMQualityLevelOverride"], 1);
  EXPECT_FALSE(base::pathExists(flagFile(perUser() + "version-bbb")));
  robloxBackup saved = loadRobloxBackup();
  // The nullopt records that there was no file before the apply. The restore then deletes the file
  // instead of writing an original back.
  EXPECT_EQ(saved, (robloxBackup{{flagFile(perUser() + "version-aaa"), kUserFlags},
                                 {flagFile(perMachine() + "version-ccc"), std::nullopt}}));
  EXPECT_TRUE(logged("Applied to Roblox"));

  // The clear level over the potato one keeps the backup from before either.
  ASSERT_FALSE(applyRoblox("clear"));
  auto clear = base::decode(readBytes(flagFile(perUser() + "version-aaa")));
  EXPECT_EQ(clear.value["DFIntTextureQualityOverride"], 1);
  EXPECT_EQ(clear.value["DFIntDebugFRMQualityLevelOverride"], 4);
  EXPECT_EQ(clear.value["FFlagUserSetting"], true);
  // Had the second apply saved again, version-aaa's entry would now hold the potato flags and the
  // user's text would be lost.
  EXPECT_EQ(loadRobloxBackup(), saved);

  // A Roblox update: a new version gets the flags on the next apply and is recorded, then the
  // update removes it again; a version that appears after the last apply is not touched.
  testsupport::writeText(perUser() + "version-ddd\\RobloxPlayerBeta.exe", "MZ");
  ASSERT_FALSE(applyRoblox("potato"));
  EXPECT_EQ(loadRobloxBackup().count(flagFile(perUser() + "version-ddd")), 1u);
  // The backup still names this version, so the restore meets an entry whose folder is gone. It
  // must neither fail on it nor create the folder again.
  base::removeTree(perUser() + "version-ddd");
  testsupport::writeText(perUser() + "version-eee\\RobloxPlayerBeta.exe", "MZ");
  // This file has no entry in the backup, and the restore goes by the entries, not by the
  // installations it finds.
  testsupport::writeText(flagFile(perUser() + "version-eee"), "{\"mine\":1}");

  ASSERT_FALSE(restoreRoblox());
  EXPECT_EQ(readBytes(flagFile(perUser() + "version-aaa")), kUserFlags);
  EXPECT_FALSE(base::pathExists(flagFile(perMachine() + "version-ccc")));
  // Only the created flag file goes. The version folder with the player in it has to stay.
  EXPECT_TRUE(base::isDir(perMachine() + "version-ccc"));
  EXPECT_FALSE(base::pathExists(perUser() + "version-ddd"));
  EXPECT_EQ(readBytes(flagFile(perUser() + "version-eee")), "{\"mine\":1}");
  // The used backup must disappear, or the next apply would keep it as the originals even if the
  // user had edited the flags since.
  EXPECT_FALSE(base::pathExists(robloxBackupPath()));
  EXPECT_TRUE(logged("Restored Roblox's original settings"));
}

// Goes through what apply and restore do when there is no player, no backup, a damaged backup and
// a backup path that cannot be read.
TEST_F(Potato, RobloxWithoutThePlayerOrWithABrokenBackup) {
  // Nothing to restore: no change and no history line.
  EXPECT_FALSE(restoreRoblox());
  EXPECT_FALSE(logged("Restored Roblox's original settings"));
  testsupport::writeText(perUser() + "version-bbb\\RobloxStudioBeta.exe", "MZ");
  EXPECT_EQ(applyRoblox("potato").message(),
            "Roblox isn't installed. Install it from roblox.com and open it once");

  // A backup that no longer decodes is the only record of the originals: a restore keeps
  // it, and an apply sets it aside instead of writing over it.
  testsupport::writeText(perUser() + "version-aaa\\RobloxPlayerBeta.exe", "MZ");
  // The text stops after the first key's colon, so it can be read from disk but not decoded as
  // JSON.
  testsupport::writeText(robloxBackupPath(), "{\"C:\\\\x\": ");
  EXPECT_TRUE(restoreRoblox());
  EXPECT_EQ(readBytes(robloxBackupPath()), "{\"C:\\\\x\": ");
  ASSERT_FALSE(applyRoblox("potato"));
  // The name's ending is not fixed, so the test counts matches of a pattern. Exactly one shows
  // that the damaged file was renamed and not dropped, and that it was not set aside twice.
  int kept = 0;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(base::utf16(potatoDir() + "\\roblox.json.bad-*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do ++kept;
    while (FindNextFileW(find, &found));
    FindClose(find);
  }
  EXPECT_EQ(kept, 1);

  // The originals are saved before any flag file is written: when they cannot be, no flag
  // file changes.
  ASSERT_FALSE(restoreRoblox());
  testsupport::writeText(flagFile(perUser() + "version-aaa"), kUserFlags);
  // A folder where roblox.json goes is a backup that cannot be read: nothing is written.
  base::makeDirs(robloxBackupPath());
  // A result of 0 from rfind with start 0 means the message begins with this text. The reason
  // after the colon is left open.
  EXPECT_EQ(applyRoblox("potato").message().rfind("couldn't read Roblox's backup: ", 0), 0u);
  EXPECT_EQ(readBytes(flagFile(perUser() + "version-aaa")), kUserFlags);
}

// One unreadable installation must not stop the others, must be reported, and must not get into
// the backup.
TEST_F(Potato, ARobloxFileThatCannotBeReadIsLeftAsItIs) {
  testsupport::writeText(perUser() + "version-aaa\\RobloxPlayerBeta.exe", "MZ");
  testsupport::writeText(perMachine() + "version-ccc\\RobloxPlayerBeta.exe", "MZ");
  const std::string locked = flagFile(perUser() + "version-aaa");
  testsupport::writeText(locked, kUserFlags);
  {
    // Another program holds the file and shares nothing.
    base::UniqueHandle held(CreateFileW(base::utf16(locked).c_str(), GENERIC_READ, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    // If the open had failed, nothing would be locked and the checks below would prove nothing.
    ASSERT_TRUE(held);
    // The call reports an error although version-ccc was handled, as its backup entry shows
    // further down.
    EXPECT_TRUE(applyRoblox("potato"));
  }
  // The handle has to be closed by now: with a share mode of 0 this read would fail too.
  EXPECT_EQ(readBytes(locked), kUserFlags);
  // The locked file has no entry at all. Recording it as nullopt would claim that it never
  // existed, and the restore would then delete the user's file.
  EXPECT_EQ(loadRobloxBackup(),
            (robloxBackup{{flagFile(perMachine() + "version-ccc"), std::nullopt}}));
  ASSERT_FALSE(restoreRoblox());
  EXPECT_EQ(readBytes(locked), kUserFlags);
}

// The backup is itself a JSON file, so it has to carry originals that are not plain UTF-8 without
// changing a byte.
TEST_F(Potato, RobloxOriginalsComeBackByteForByte) {
  // In the Latin-1 case the lone E9 byte is not valid UTF-8, and the UTF-16 case has a zero byte
  // in every ASCII character. Storing either as ordinary JSON text would fail or alter it.
  const struct {
    const char* name;
    std::string bytes;
  } originals[] = {
      {"UTF-16 from Notepad", testfiles::utf16le("{\r\n  \"FFlagMine\": true\r\n}\r\n")},
      {"Latin-1", "{\"Name\": \"Jos\xE9\"}"},
      {"UTF-8", "{\"Name\": \"Jos\xC3\xA9\"}\r\n"},
  };
  // Each round ends with a restore, which removes the backup, so the next original is saved afresh
  // instead of being taken for a second apply.
  for (const auto& original : originals) {
    SCOPED_TRACE(original.name);
    testsupport::writeText(perUser() + "version-aaa\\RobloxPlayerBeta.exe", "MZ");
    const std::string file = flagFile(perUser() + "version-aaa");
    testsupport::writeText(file, original.bytes);
    ASSERT_FALSE(applyRoblox("potato"));
    // Without this check an apply that wrote nothing would pass the byte comparison below.
    EXPECT_NE(readBytes(file), original.bytes);
    ASSERT_FALSE(restoreRoblox());
    EXPECT_EQ(readBytes(file), original.bytes);
  }
}

// A backup that exists but is held by another program is not the same as no backup: treating it as
// absent would report success and leave the flags on.
TEST_F(Potato, ARobloxBackupThatCannotBeReadStopsTheRestore) {
  testsupport::writeText(perUser() + "version-aaa\\RobloxPlayerBeta.exe", "MZ");
  const std::string file = flagFile(perUser() + "version-aaa");
  testsupport::writeText(file, kUserFlags);
  ASSERT_FALSE(applyRoblox("potato"));
  // The state after the apply is kept so that the refused calls can be shown to change nothing,
  // not even to the clear level.
  const std::string applied = readBytes(file);
  {
    base::UniqueHandle held(CreateFileW(base::utf16(robloxBackupPath()).c_str(), GENERIC_READ, 0,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    EXPECT_TRUE(restoreRoblox());
    // Nor does an apply write over the originals it cannot read.
    EXPECT_TRUE(applyRoblox("clear"));
  }
  EXPECT_EQ(readBytes(file), applied);
  EXPECT_FALSE(logged("Restored Roblox's original settings"));
  // Once the handle is closed the same backup works, so the refusals above did no damage to it.
  ASSERT_FALSE(restoreRoblox());
  EXPECT_EQ(readBytes(file), kUserFlags);
}

// Players often protect these files with the read-only attribute, so both directions must get past
// it and then set it again.
TEST_F(Potato, ReadOnlyFilesAreWrittenAndStayReadOnly) {
  testsupport::writeText(perUser() + "version-aaa\\RobloxPlayerBeta.exe", "MZ");
  const std::string flags = flagFile(perUser() + "version-aaa");
  testsupport::writeText(flags, kUserFlags);
  testsupport::writeText(mcOptionsPath(), "ao:true\n");
  for (const std::string& file : {flags, mcOptionsPath()}) setReadOnly(file, true);

  ASSERT_FALSE(applyRoblox("potato"));
  ASSERT_FALSE(applyMinecraft("potato"));
  EXPECT_EQ(readBytes(flags), kPotatoFlagsWithUserSetting);
  EXPECT_EQ(readBytes(mcOptionsPath()), "ao:false\n");
  ASSERT_FALSE(restoreRoblox());
  ASSERT_FALSE(restoreMinecraft());
  EXPECT_EQ(readBytes(flags), kUserFlags);
  EXPECT_EQ(readBytes(mcOptionsPath()), "ao:true\n");
  // The attribute is checked only after apply and restore have both replaced the contents. It is
  // then cleared to leave ordinary files for the clean-up.
  for (const std::string& file : {flags, mcOptionsPath()}) {
    EXPECT_TRUE(isReadOnly(file)) << file;
    setReadOnly(file, false);
  }
}

// The backup is saved before the settings are written. If that write fails, a backup left behind
// would make an unchanged game look applied.
TEST_F(Potato, AWriteThatFailsTakesItsFreshBackupAway) {
  testsupport::writeText(perUser() + "version-aaa\\RobloxPlayerBeta.exe", "MZ");
  const std::string flags = flagFile(perUser() + "version-aaa");
  testsupport::writeText(flags, kUserFlags);
  testsupport::writeText(mcOptionsPath(), "ao:true\n");
  {
    // Readers are let in, but nothing can replace the files.
    base::UniqueHandle heldFlags(CreateFileW(base::utf16(flags).c_str(), GENERIC_READ,
                                             FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // Sharing for reading only lets the originals be read and saved but refuses writing, renaming
    // and deleting, so the failure comes after the backup step.
    base::UniqueHandle heldOptions(CreateFileW(base::utf16(mcOptionsPath()).c_str(), GENERIC_READ,
                                               FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                               nullptr));
    EXPECT_TRUE(applyRoblox("potato"));
    EXPECT_TRUE(applyMinecraft("potato"));
  }
  EXPECT_EQ(readBytes(flags), kUserFlags);
  EXPECT_EQ(readBytes(mcOptionsPath()), "ao:true\n");
  EXPECT_EQ(idsAndStates(potatoStatus()).substr(0, 36), "fortnite:--- roblox:i-- minecraft:i-");
  // The history records successes, so a failed apply must not leave a line there.
  EXPECT_FALSE(logged("Applied to Roblox"));
}

// Writing through a link would change whatever it leads to, so each game has to refuse before it
// saves or writes anything.
TEST_F(Potato, ASettingsFileThatIsALinkIsRefusedBeforeAnyBackup) {
  testsupport::writeText(perUser() + "version-aaa\\RobloxPlayerBeta.exe", "MZ");
  // Wine shows a Linux link as one only when it leads to a folder, so the links here do.
  const std::string secret = root() + "\\Secret";
  // A file behind the link whose contents show at the end whether anything got through.
  testsupport::writeText(secret + "\\keep.txt", "not a settings file");
  const struct {
    std::string game;
    std::string file;
    std::string backup;
  } cases[] = {
      {"roblox", flagFile(perUser() + "version-aaa"), robloxBackupPath()},
      {"minecraft", mcOptionsPath(), mcBackupPath()},
      {"fortnite", fnConfigPath(), fnBackupPath()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.game);
    // The link takes the settings file's own name, so only the folders above it are made.
    base::makeDirs(base::dirOf(c.file));
    testsupport::plantLink(c.file, secret);
    auto done = potatoApply(c.game, "potato");
    // Compares the whole error, so a failure for another reason, such as a game that was not
    // found, does not pass.
    EXPECT_EQ(done.error, base::linkRefused(c.file));
    EXPECT_FALSE(base::pathExists(c.backup));
    // Taken away at once, so neither the next case nor the clean-up meets a link that leads to the
    // other folder.
    testsupport::removeLink(c.file);
  }
  EXPECT_EQ(readBytes(secret + "\\keep.txt"), "not a settings file");
  base::removeTree(secret);
}

// The user can swap a folder of a Roblox installation for a link at any time: nothing is then
// written or deleted behind it, neither when flags are applied nor when they are taken back.
TEST_F(Potato, NothingIsWrittenOrDeletedBehindAFolderSwappedForALink) {
  const std::string version = perUser() + "version-aaa";
  testsupport::writeText(version + "\\RobloxPlayerBeta.exe", "MZ");
  ASSERT_FALSE(applyRoblox("potato"));  // a file of its own, which the restore deletes
  const std::string settings = version + "\\ClientSettings";
  const std::string outside = root() + "\\Outside";
  testsupport::writeText(outside + "\\ClientAppSettings.json", "not Roblox's");
  // The real folder has to give up its name before the link can take it. The player stays in
  // place, so the version still counts as installed.
  testsupport::moveAside(settings);
  testsupport::plantLink(settings, outside);

  // The error names the ClientSettings folder and not the file in it: the folders on the way are
  // checked too, not just the last part of the path.
  EXPECT_EQ(applyRoblox("clear"), base::linkRefused(settings));
  // The backup says there was no file before, so this restore would delete. Through the link that
  // would hit the file in Outside, which has the same name.
  EXPECT_TRUE(restoreRoblox());
  EXPECT_EQ(readBytes(outside + "\\ClientAppSettings.json"), "not Roblox's");
  EXPECT_TRUE(base::pathExists(robloxBackupPath())) << "the backup went with nothing restored";

  testsupport::removeLink(settings);
  base::removeTree(outside);
}

// Lines that look like settings but must stay: "AO" differs in case, " ao" has a leading space,
// and the last line has no colon. The clouds value has quotes and the shadows value is a digit, so
// the new values must keep each line's own style.
const std::string kOptions =
    "version:3465\r\n"
    "ao:true\r\n"
    "AO:true\r\n"
    " ao:true\r\n"
    "renderDistance:12\r\n"
    "renderClouds:\"true\"\r\n"
    "entityShadows:1\r\n"
    "key_key.attack:key.mouse.left\r\n"
    "particles:0\r\n"
    "entityDistanceScaling:1.0\r\n"
    "no colon here\r\n";

TEST_F(Potato, MinecraftOptionsAtBothLevelsAndTheByteCopy) {
  // Changed values keep their form: "true" in quotes becomes "false" in quotes, and 1 becomes 0.
  // The CRLF endings come out as bare line feeds, while the order and the unknown lines stay.
  const std::string potato =
      "version:3465\n"
      "ao:false\n"
      "AO:true\n"
      " ao:true\n"
      "renderDistance:4\n"
      "renderClouds:\"false\"\n"
      "entityShadows:0\n"
      "key_key.attack:key.mouse.left\n"
      "particles:2\n"
      "entityDistanceScaling:0.5\n"
      "no colon here\n";
  std::string clear = potato;
  // The two levels differ in just these three lines. Each count is the length of the text searched
  // for, 16, 11 and 25, and the position is looked up anew each time.
  clear.replace(clear.find("renderDistance:4"), 16, "renderDistance:8");
  clear.replace(clear.find("particles:2"), 11, "particles:1");
  clear.replace(clear.find("entityDistanceScaling:0.5"), 25, "entityDistanceScaling:0.75");

  EXPECT_EQ(applyMinecraft("potato").message(),
            "Minecraft's settings weren't found. Open Minecraft Java Edition once, then try again");
  testsupport::writeText(mcOptionsPath(), kOptions);
  ASSERT_FALSE(applyMinecraft("potato"));
  EXPECT_EQ(readBytes(mcOptionsPath()), potato);
  // The backup still has the CRLF endings that the rewritten file lost, so it is a copy of the
  // bytes and not of the parsed lines.
  EXPECT_EQ(readBytes(mcBackupPath()), kOptions);
  EXPECT_TRUE(logged("Applied to Minecraft"));
  ASSERT_FALSE(applyMinecraft("clear"));
  EXPECT_EQ(readBytes(mcOptionsPath()), clear);
  EXPECT_EQ(readBytes(mcBackupPath()), kOptions);
  // Only Minecraft has been applied here, so the second value is the one that speaks for it.
  EXPECT_EQ(potatoHasBackups(), std::make_pair(false, true));

  ASSERT_FALSE(restoreMinecraft());
  EXPECT_EQ(readBytes(mcOptionsPath()), kOptions);
  EXPECT_FALSE(base::pathExists(mcBackupPath()));
  EXPECT_TRUE(logged("Restored Minecraft's original settings"));
  // Without a backup a restore touches nothing.
  testsupport::writeText(mcOptionsPath(), "changed by the game");
  // Having no backup counts as success, not as an error, and the file the game has since written
  // is left alone.
  ASSERT_FALSE(restoreMinecraft());
  EXPECT_EQ(readBytes(mcOptionsPath()), "changed by the game");
}

// The game rewrites its options when it closes, so both directions refuse while Java runs.
TEST_F(Potato, MinecraftWaitsForJavaToClose) {
  testsupport::writeText(mcOptionsPath(), kOptions);
  // Deliberately different from the options file, so a restore that went ahead would show in the
  // contents checked below.
  testsupport::writeText(mcBackupPath(), "original");
  testsupport::Sleeper java(root() + "\\Java\\bin", "javaw.exe");
  EXPECT_EQ(
      applyMinecraft("potato").message(),
      "close Minecraft first. It saves its settings when it closes and would undo the change");
  EXPECT_EQ(restoreMinecraft().message(), "close Minecraft first, then restore");
  EXPECT_EQ(readBytes(mcOptionsPath()), kOptions);
  EXPECT_EQ(readBytes(mcBackupPath()), "original");
  // Index 2 is Minecraft: the status list has the fixed order fortnite, roblox, minecraft,
  // windows.
  EXPECT_TRUE(potatoStatus()[2].running);
}

const std::string kFortnite =
    "[ScalabilityGroups]\r\nsg.ResolutionQuality=100.000000\r\nsg.ViewDistanceQuality=3\r\n";

// Applies clear and then potato on top of it, so the one restore at the end has to go back past
// both levels to the first state.
TEST_F(Potato, EveryGameAtBothLevelsThenRestored) {
  sys::clearBackups();
  testsupport::writeText(perUser() + "version-aaa\\RobloxPlayerBeta.exe", "MZ");
  testsupport::writeText(mcOptionsPath(), kOptions);
  testsupport::writeText(fnConfigPath(), kFortnite);
  const tweaks::Tweak* fx = tweaks::findTweak("visualfx");
  ASSERT_TRUE(fx);
  // The tweak lives in the system, not in the test's folders. It may already be on, and the first
  // status below expects it off.
  if (fx->IsOn()) {
    ASSERT_FALSE(fx->Undo());
  }

  EXPECT_EQ(idsAndStates(potatoStatus()), "fortnite:i-- roblox:i-- minecraft:i-- windows:i-- ");
  for (const char* level : {"clear", "potato"}) {
    SCOPED_TRACE(level);
    const bool clear = std::string(level) == "clear";
    for (const char* game : {"fortnite", "roblox", "minecraft", "windows"}) {
      auto done = potatoApply(game, level);
      EXPECT_FALSE(done.error) << game << ": " << done.error.message();
      // The answer to an apply is the full list of four entries, not just the game that was
      // changed.
      EXPECT_EQ(done.value.size(), 4u);
    }
    const fnStatus fn = fortniteStatus();
    // The settings start at resolution 100 and view distance 3. Clear keeps 100 and lowers the
    // view to 1, and potato goes down to 50 and 0.
    EXPECT_EQ(fn.resolution, clear ? 100 : 50);
    EXPECT_EQ(fn.view, clear ? 1 : 0);
    EXPECT_TRUE(fn.showFps);
    EXPECT_FALSE(fn.locked);
    auto flags = base::decode(readBytes(flagFile(perUser() + "version-aaa")));
    EXPECT_EQ(flags.value["DFIntTextureQualityOverride"], clear ? 1 : 0);
    EXPECT_NE(readBytes(mcOptionsPath()).find(clear ? "renderDistance:8" : "renderDistance:4"),
              std::string::npos);
    EXPECT_TRUE(fx->IsOn());
  }
  const std::vector<potatoGame> applied = potatoStatus();
  EXPECT_EQ(idsAndStates(applied), "fortnite:i-a roblox:i-a minecraft:i-a windows:i-a ");
  EXPECT_EQ(applied[0].detail, "Performance");
  // For Roblox the detail is the version folder's name, without the path to it.
  EXPECT_EQ(applied[1].detail, "version-aaa");
  EXPECT_EQ(potatoHasBackups(), std::make_pair(true, true));

  // Applying Windows again while on changes nothing and is no error.
  EXPECT_FALSE(potatoApply("windows", "potato").error);

  for (const char* game : {"fortnite", "roblox", "minecraft", "windows"}) {
    auto done = potatoRestore(game);
    EXPECT_FALSE(done.error) << game << ": " << done.error.message();
  }
  EXPECT_EQ(idsAndStates(potatoStatus()), "fortnite:i-- roblox:i-- minecraft:i-- windows:i-- ");
  EXPECT_EQ(readBytes(fnConfigPath()), kFortnite);
  EXPECT_EQ(readBytes(mcOptionsPath()), kOptions);
  // Roblox had no flag file at the start, so restoring means deleting it, while the other two
  // files come back as bytes.
  EXPECT_FALSE(base::pathExists(flagFile(perUser() + "version-aaa")));
  EXPECT_FALSE(fx->IsOn());
  sys::clearBackups();
  base::removeTree(sys::backupFile());
}

// The actions return the list together with any error, so the caller can redraw its state after a
// failure too.
TEST_F(Potato, ActionsAnswerTheListAlsoWithAnError) {
  // The process runs from a folder outside Versions, which gives the unusual pair of running but
  // not installed.
  testsupport::Sleeper roblox(root() + "\\RobloxRun", "RobloxPlayerBeta.exe");
  // Windows' potato look switched on here, so the list must read it from the system.
  const tweaks::Tweak* fx = tweaks::findTweak("visualfx");
  ASSERT_TRUE(fx);
  if (!fx->IsOn()) {
    ASSERT_FALSE(fx->Apply());
  }
  base::Reply r = actionPotatoStatus({});
  ASSERT_TRUE(r.result.is_array());
  EXPECT_EQ(base::encode(r.result[1]),
            R"({"id":"roblox","installed":false,"running":true,"applied":false,"detail":""})");
  EXPECT_EQ(base::encode(r.result[3]),
            R"({"id":"windows","installed":true,"running":false,"applied":true,"detail":""})");
  ASSERT_FALSE(fx->Undo());
  // Asked again right after the undo, so a remembered answer from the first call would show up
  // here.
  EXPECT_EQ(actionPotatoStatus({}).result[3]["applied"], false);

  r = actionPotatoApply({base::Json("doom"), base::Json("potato")});
  EXPECT_EQ(r.error.message(), "unknown game");
  EXPECT_EQ(r.result.size(), 4u);
  r = actionPotatoApply({base::Json("minecraft"), base::Json("potato")});
  EXPECT_EQ(r.error.message(),
            "Minecraft's settings weren't found. Open Minecraft Java Edition once, then try again");
  EXPECT_EQ(r.result[2]["id"], "minecraft");
  // An unknown name is an error for apply but not for restore, where there is simply nothing to
  // put back.
  r = actionPotatoRestore({base::Json("doom")});
  EXPECT_FALSE(r.error);
  EXPECT_EQ(r.result.size(), 4u);
  r = actionPotatoRestore({base::Json("minecraft")});
  EXPECT_FALSE(r.error);
  // One argument short: the count is checked before the level is used.
  r = actionPotatoApply({base::Json("minecraft")});
  EXPECT_EQ(r.error.message(), "expected 2 arguments, got 1");
  sys::clearBackups();
  base::removeTree(sys::backupFile());
}

}  // namespace
}  // namespace games
