// The start-up clean-up over a profile of real files: copies of a real program marked as
// older, newer and unversioned copies of this one, unfinished downloads, a running and a
// locked copy, shortcuts made through the shell's link interface, a Recycle Bin copy, and a
// run under another file name.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <atomic>

#include "app/single_instance.h"
#include "base/files.h"
#include "base/handle.h"
#include "base/json.h"
#include "base/utf.h"
#include "core/activity.h"
#include "core/datadir.h"
#include "tests/support/fixtures.h"
#include "tests/support/links.h"
#include "tests/update/update_fixture.h"
#include "update/actions.h"
#include "update/cleanup.h"
#include "update/shortcut_target.h"

namespace {

using testsupport::EnvOverride;
using testsupport::ScratchDir;
using testupdate::makeCopy;

// A shortcut saved by the shell's own link object.
void makeShortcut(const std::string& link, const std::string& target) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* shell = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                             reinterpret_cast<void**>(&shell)),
            S_OK);
  shell->SetPath(base::utf16(target).c_str());
  IPersistFile* file = nullptr;
  ASSERT_EQ(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  EXPECT_EQ(file->Save(base::utf16(link).c_str(), TRUE), S_OK);
  file->Release();
  shell->Release();
}

class RunningCopy {
 public:
  explicit RunningCopy(const std::string& path) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    for (int attempt = 0; attempt < 5 && !process_; ++attempt) {
      if (attempt > 0) Sleep(200);  // a file written a moment ago can be refused for a moment
      std::wstring command = L"\"" + base::utf16(path) + L"\" 60";
      if (CreateProcessW(base::utf16(path).c_str(), command.data(), nullptr, nullptr, FALSE,
                         CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        process_.reset(pi.hProcess);
      }
    }
  }
  ~RunningCopy() {
    if (alive()) TerminateProcess(process_.get(), 1);
  }
  bool alive() const { return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

 private:
  base::UniqueHandle process_;
};

TEST(Cleanup, RemovesOldCopiesAndLeftoversAndKeepsWhatItMust) {
  ScratchDir profile("profile");
  ScratchDir app("app");
  ScratchDir temp("temp");
  const std::string bin = "C:\\$Recycle.Bin\\S-1-5-21-cleanup-test";
  base::makeDirs(bin);
  // A user may make a link among the Recycle Bin's folders: it is never entered, and the copy
  // it leads to stays.
  ScratchDir elsewhere("elsewhere");
  const std::string linkedBin = "C:\\$Recycle.Bin\\S-1-5-21-cleanup-link";
  testsupport::plantLink(linkedBin, elsewhere.path());
  EnvOverride home("USERPROFILE", profile.path());
  EnvOverride tempVar("TEMP", temp.path());
  EnvOverride tmpVar("TMP", temp.path());
  EnvOverride drive("SystemDrive", "C:");
  auto at = [&](const std::string& relative) { return profile.file(relative); };

  // The running program, started as "Tessarune (2).exe", and the leftovers of an update.
  const std::string running = app.file("Tessarune (2).exe");
  testsupport::writeText(running, "running");
  testsupport::writeText(running + ".old", "previous");
  testsupport::writeText(app.file("Tessarune.update.tmp"), "half a download");

  makeCopy(at("Downloads\\Tessarune (1).exe"), "3.9.1");
  makeCopy(at("Downloads\\a\\b\\c\\Tessarune.exe"), "3.9.2");       // three levels down
  makeCopy(at("Downloads\\a\\b\\c\\d\\Tessarune.exe"), "3.9.2");    // four: never looked at
  makeCopy(at("Downloads\\node_modules\\Tessarune.exe"), "3.9.2");  // skipped folder
  testsupport::writeText(at("Downloads\\tessarune-setup.exe.crdownload"), "partial");
  testsupport::writeText(at("Downloads\\tessarune.tmp"), "partial");
  testsupport::writeText(at("Downloads\\setup.tmp"), "someone else's");
  makeCopy(at("Desktop\\Tessarune 4.exe"), "4.0.0");
  makeCopy(at("Documents\\NoIdentity.exe"), "");
  makeCopy(at("Documents\\Other.exe"), "3.9.1", false);
  makeCopy(at("Videos\\Tessarune old.exe"), "3.9.0");
  makeCopy(at("Pictures\\Locked.exe"), "3.9.2");
  makeCopy(bin + "\\$RAB12CD.exe", "3.9.1");
  testsupport::writeText(bin + "\\$IAB12CD.exe", "recycle bin record");
  makeCopy(bin + "\\$RNEWER1.exe", "4.0.0");
  makeCopy(elsewhere.file("$RLINKED.exe"), "3.9.0");
  const std::string dataDir = core::dataDir();
  testsupport::writeText(base::joinPath(dataDir, "tessarune-winget-4711.json"), "{}");
  testsupport::writeText(base::joinPath(dataDir, "other.json"), "{}");
  const std::string appData = base::getEnv("APPDATA");
  testsupport::writeText(appData + "\\Tessarune.exe\\EBWebView\\Local State", "{}");

  // Shortcuts: one to a copy that is gone since, one to a file that is there, one of another
  // program whose target is gone, one too small to hold a path, and one to a copy on a drive
  // that is not there now (an unplugged stick), which is not broken.
  const std::string gone = at("Downloads\\gone\\Tessarune.exe");
  makeCopy(gone, "3.9.0");
  const std::string otherGone = at("Downloads\\gone\\game.exe");
  testsupport::writeText(otherGone, "game");
  makeShortcut(at("Desktop\\Tessarune.lnk"), gone);
  makeShortcut(at("Desktop\\Tessarune other.lnk"), at("Documents\\Other.exe"));
  makeShortcut(at("Desktop\\Game.lnk"), otherGone);
  testsupport::writeText(at("Desktop\\Tessarune small.lnk"), std::string(60, 'C') + "C:\\x.exe");
  ASSERT_EQ(GetDriveTypeW(L"Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  testsupport::writeText(at("Desktop\\Tessarune stick.lnk"),
                         std::string(80, '\0') + "Q:\\Apps\\Tessarune.exe" + std::string(8, '\0'));
  ASSERT_EQ(update::lnkTarget(at("Desktop\\Tessarune stick.lnk")), "Q:\\Apps\\Tessarune.exe");
  base::removeTree(at("Downloads\\gone"));

  RunningCopy older(at("Videos\\Tessarune old.exe"));
  ASSERT_TRUE(older.alive());
  base::UniqueHandle locked(CreateFileW(base::utf16(at("Pictures\\Locked.exe")).c_str(),
                                        GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                        nullptr));
  ASSERT_TRUE(locked.valid());

  std::string renamedTo;
  update::CleanupContext context{[&] {
                                   return base::Result<std::string>{running, {}};
                                 },
                                 app::closeOldInstances,
                                 [&](const std::string& path) { renamedTo = path; }};
  const auto result = update::cleanupOldVersions(context);
  locked.reset();

  EXPECT_EQ(base::encode(base::Json(result)), base::encode(base::Json::parse(R"json({"removed":[
      "Tessarune (2).exe.old","Tessarune.update.tmp",
      "Tessarune (1).exe (3.9.1)","Tessarune.exe (3.9.2)",
      "tessarune-setup.exe.crdownload (unfinished download)","tessarune.tmp (unfinished download)",
      "NoIdentity.exe (1.0.0)","Tessarune old.exe (3.9.0)",
      "Recycle Bin copy (3.9.1)","Tessarune.lnk (broken shortcut)",
      "%AppData%\\Tessarune.exe (old browser data)"],
      "kept":["Tessarune 4.exe (newer, 4.0.0)","Locked.exe (open right now)"],
      "renamed":"Tessarune.exe"})json")));

  EXPECT_FALSE(older.alive());
  EXPECT_EQ(renamedTo, app.file("Tessarune.exe"));
  EXPECT_TRUE(base::pathExists(app.file("Tessarune.exe")));
  EXPECT_FALSE(base::pathExists(running));
  for (const char* stays :
       {"Downloads\\a\\b\\c\\d\\Tessarune.exe", "Downloads\\node_modules\\Tessarune.exe",
        "Downloads\\setup.tmp", "Desktop\\Tessarune 4.exe", "Documents\\Other.exe",
        "Pictures\\Locked.exe", "Desktop\\Tessarune other.lnk", "Desktop\\Game.lnk",
        "Desktop\\Tessarune small.lnk", "Desktop\\Tessarune stick.lnk"})
    EXPECT_TRUE(base::pathExists(at(stays))) << stays;
  EXPECT_FALSE(base::pathExists(bin + "\\$IAB12CD.exe"));
  EXPECT_TRUE(base::pathExists(bin + "\\$RNEWER1.exe"));
  EXPECT_TRUE(base::pathExists(elsewhere.file("$RLINKED.exe")));
  EXPECT_FALSE(base::pathExists(base::joinPath(dataDir, "tessarune-winget-4711.json")));
  EXPECT_TRUE(base::pathExists(base::joinPath(dataDir, "other.json")));
  DeleteFileW(base::utf16(base::joinPath(dataDir, "other.json")).c_str());
  EXPECT_FALSE(base::pathExists(appData + "\\Tessarune.exe"));

  const auto log = core::readActivity();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().action, "Removed old versions");
  EXPECT_EQ(log.back().detail, base::join(*result.removed, ", "));
  base::removeTree(bin);
  testsupport::removeLink(linkedBin);
}

// The profile's folders follow the user's variables; the machine's come from the system, however
// the variables are set.
TEST(Cleanup, KnownFoldersEachOnceWithTheMachinesFromTheSystem) {
  EnvOverride home("USERPROFILE", "C:\\users\\me");
  EnvOverride local("LOCALAPPDATA", "C:\\users\\me\\AppData\\Local");
  EnvOverride roaming("APPDATA", "C:\\users\\me\\AppData\\Roaming");
  EnvOverride programs("ProgramFiles", "C:\\elsewhere");
  EnvOverride programs86("ProgramFiles(x86)", "");
  EnvOverride data("ProgramData", "C:\\users\\me");
  // The program runs from Downloads, which therefore comes first and only once.
  const auto folders = update::knownFolders([] {
    return base::Result<std::string>{"C:\\users\\ME\\downloads\\Tessarune.exe", {}};
  });
  const std::vector<std::string> expected = {
      "C:\\users\\ME\\downloads",
      "C:\\users\\me\\Desktop",
      "C:\\users\\me\\Documents",
      "C:\\users\\me\\Videos",
      "C:\\users\\me\\Pictures",
      "C:\\users\\me\\Music",
      "C:\\users\\me\\OneDrive",
      "C:\\users\\me\\OneDrive\\Desktop",
      "C:\\users\\me\\OneDrive\\Documents",
      "C:\\users\\me\\OneDrive\\Downloads",
      "C:\\users\\me\\AppData\\Local\\Tessarune",
      "C:\\users\\me\\AppData\\Roaming\\Tessarune",
      "C:\\Program Files\\Tessarune",
      "C:\\Program Files (x86)\\Tessarune",
      "C:\\ProgramData\\Tessarune",
      "C:\\users\\me\\AppData\\Local\\Programs",
      "C:\\users\\me\\AppData\\Local\\Temp",
  };
  EXPECT_EQ(folders, expected);
}

TEST(Cleanup, ReportIsEmptyUntilTheStartupCleanupIsDueThenWaitsForIt) {
  EXPECT_EQ(base::encode(update::actionCleanupReport({}).result),
            R"({"removed":null,"kept":null,"renamed":""})");
  // Due from start-up on, the clean-up starts once the page is up; the page's first look at
  // the report comes while it still runs and waits for what it found. A program whose path
  // cannot be had finds nothing.
  update::expectStartupCleanup();
  std::atomic<bool> asked{false};
  update::startStartupCleanup({[&] {
                                 asked.wait(false);
                                 return base::fail<std::string>("no path");
                               },
                               nullptr, nullptr});
  asked = true;
  asked.notify_all();
  EXPECT_EQ(base::encode(update::actionCleanupReport({}).result),
            R"({"removed":[],"kept":[],"renamed":""})");
  // The check then asks the built-in service, which in this build is on this machine and not
  // running.
  const auto report = update::actionStartupCheck({});
  EXPECT_FALSE(report.error);
  EXPECT_EQ(
      base::encode(report.result),
      R"({"cleanup":{"removed":[],"kept":[],"renamed":""},)"
      R"("update":{"current":"3.9.3","latest":"","available":false,"notes":"","size":0},)"
      R"("updateErr":"couldn't reach the Tessarune update server. Check your internet connection"})");
  EXPECT_EQ(base::encode(update::actionCleanupReport({}).result),
            R"({"removed":[],"kept":[],"renamed":""})");
}

TEST(ShortcutTarget, FindsTheFirstProgramPathInTheBytes) {
  auto utf16 = [](const std::string& text, size_t lead) {
    std::string bytes(lead, '\x01');
    for (char c : text) {
      bytes.push_back(c);
      bytes.push_back('\0');
    }
    return bytes;
  };
  const std::string header(76, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    const char* target;
  };
  const Case cases[] = {
      {"utf16 at an even byte", header + utf16("C:\\Games\\Tessarune.exe", 0),
       "C:\\Games\\Tessarune.exe"},
      {"utf16 at an odd byte", header + utf16("d:\\x\\T.EXE\\more.exe", 1), "d:\\x\\T.EXE"},
      {"single bytes",
       header + "\x01\x02"
                "E:\\Apps\\tool.exe\x00",
       "E:\\Apps\\tool.exe"},
      {"stops at a quote", header + utf16("C:\\a\"b.exe C:\\ok.exe", 0), "C:\\ok.exe"},
      {"no path", header + utf16("C:\\folder\\readme.txt", 0), ""},
      {"too small", std::string("C:\\x\\Tessarune.exe") + std::string(40, '\0'), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(update::lnkTargetIn(c.bytes), c.target) << c.name;
  // 240 path characters at most between the drive and ".exe".
  EXPECT_EQ(update::lnkTargetIn(header + "C:\\" + std::string(240, 'a') + ".exe"),
            "C:\\" + std::string(240, 'a') + ".exe");
  EXPECT_EQ(update::lnkTargetIn(header + "C:\\" + std::string(241, 'a') + ".exe"), "");
}

}  // namespace
