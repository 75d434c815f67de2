// Installing an update end to end against the update service's stand-in: the download, its
// checks, the swap beside a stand-in for the running file, the start of the new version, and
// the running file put back after every failure.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/files.h"
#include "base/handle.h"
#include "base/text.h"
#include "base/utf.h"
#include "tests/support/fixtures.h"
#include "tests/support/program_copies.h"
#include "tests/update/update_fixture.h"
#include "update/install.h"

namespace {

using testsupport::ScratchDir;
using testupdate::ServiceSite;
using testupdate::SigningKey;

const std::string kRunning = "the running program's bytes";

// Ends every process running from path and answers how many there were.
int endProcessesOf(const std::string& path) {
  int found = 0;
  base::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    base::UniqueHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                    entry.th32ProcessID));
    if (!process) continue;
    wchar_t image[MAX_PATH];
    DWORD size = MAX_PATH;
    if (!QueryFullProcessImageNameW(process.get(), 0, image, &size)) continue;
    if (!base::equalFold(base::utf8(std::wstring_view(image, size)), path)) continue;
    ++found;
    TerminateProcess(process.get(), 0);
    WaitForSingleObject(process.get(), 3000);
  }
  return found;
}

struct Install {
  ScratchDir dir{"install"};
  std::string exe = dir.file("Tessarune.exe");
  std::string temp = dir.file("Tessarune.update.tmp");
  std::string old = exe + ".old";
  int closed = 0;

  Install() { testsupport::writeText(exe, kRunning); }

  base::Error run(const ServiceSite& site, const SigningKey& key) {
    update::RunningProgram program{[this] {
                                     return base::Result<std::string>{exe, {}};
                                   },
                                   [this] { ++closed; }};
    return update::installUpdate(program, {site.address(), key.publicKey()});
  }

  // The running file as it was, and nothing else left beside it.
  void expectUntouched(const std::string& what) {
    EXPECT_EQ(testsupport::readText(exe), kRunning) << what;
    EXPECT_FALSE(base::pathExists(temp)) << what;
    EXPECT_FALSE(base::pathExists(old)) << what;
    EXPECT_EQ(closed, 0) << what;
  }
};

// Publishes image as version 3.9.4; the manifest's size and hash can be set apart from it.
void publish(const ServiceSite& site, const SigningKey& key, const std::string& image,
             long long size, const std::string& hash) {
  update::updateManifest m;
  m.version = "3.9.4";
  m.size = size;
  m.sha256 = hash;
  site.put("update/latest.json", testupdate::manifestText(m, &key));
  site.put("update/Tessarune.exe", image);
}

TEST(UpdateInstall, SwapsInTheNewVersionAndStartsIt) {
  Install install;
  ServiceSite site("install-ok");
  SigningKey key;
  const std::string image = testsupport::copyImage(1048576, "3.9.4");
  publish(site, key, image, static_cast<long long>(image.size()), testupdate::sha256Hex(image));

  ASSERT_FALSE(install.run(site, key)) << "install failed";
  EXPECT_EQ(install.closed, 1);
  EXPECT_EQ(testsupport::readText(install.old), kRunning);
  EXPECT_FALSE(base::pathExists(install.temp));
  EXPECT_EQ(endProcessesOf(install.exe), 1) << "the new version was not started";
  // A swap leaves exactly one copy runnable at the standard name.
  EXPECT_EQ(testsupport::readText(install.exe), image);
}

// A standard user may write beside the program. While the download is written, no one else can
// open it for writing; then the program holds it so that no one can open it for writing until
// the new version has started, checking what is on disk only once it holds it so. A helper
// trying to write into it all along gets in at most in the moment between the two holds, and a
// file changed then is never started: the install answers the hash error (or stops when the
// helper still has it open) and the running file stays.
TEST(UpdateInstall, ADownloadChangedBeforeItStartsIsNeverStarted) {
  Install install;
  ServiceSite site("install-held-open");
  SigningKey key;
  const std::string image = testsupport::copyImage(1048576, "3.9.4");
  publish(site, key, image, static_cast<long long>(image.size()), testupdate::sha256Hex(image));

  std::atomic<bool> done{false};
  std::atomic<int> opened{0}, refused{0};
  std::thread helper([&] {
    const std::wstring temp = base::utf16(install.temp);
    while (!done) {
      base::UniqueHandle file(CreateFileW(temp.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
      if (file) {
        DWORD written = 0;
        WriteFile(file.get(), "tampered", 8, &written, nullptr);
        ++opened;
      } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
        ++refused;
      }
    }
  });
  const base::Error error = install.run(site, key);
  done = true;
  helper.join();

  EXPECT_GT(refused.load(), 0) << "the helper never met the download";
  if (opened == 0) {
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(testsupport::readText(install.exe), image);
    EXPECT_EQ(endProcessesOf(install.exe), 1) << "the new version was not started";
  } else {
    EXPECT_TRUE(error.message() ==
                    "the download didn't match its checksum, so it wasn't installed" ||
                error.message().starts_with("download interrupted: "))
        << error.message();
    install.expectUntouched("changed");
    EXPECT_EQ(endProcessesOf(install.exe), 0) << "a changed download was started";
  }
}

TEST(UpdateInstall, ASizeOfZeroIsCheckedByTheHashAlone) {
  Install install;
  ServiceSite site("install-nosize");
  SigningKey key;
  const std::string image = testsupport::copyImage(1048576, "3.9.4");
  publish(site, key, image, 0, testupdate::sha256Hex(image));
  ASSERT_FALSE(install.run(site, key));
  EXPECT_EQ(endProcessesOf(install.exe), 1);
}

TEST(UpdateInstall, RefusesABadDownloadAndKeepsTheRunningFile) {
  const std::string image = testsupport::copyImage(1048576, "3.9.4");
  const long long size = static_cast<long long>(image.size());
  const std::string hash = testupdate::sha256Hex(image);
  struct Case {
    const char* name;
    long long size;
    std::string hash;
    const char* control;  // a control file beside the download
    const char* controlText;
    const char* error;  // the error, or its beginning when it ends in a system message
  };
  const Case cases[] = {
      {"one-byte-short", size + 1, hash, nullptr, nullptr, "download was incomplete. Try again"},
      {"wrong-hash", size, std::string(64, '0'), nullptr, nullptr,
       "the download didn't match its checksum, so it wasn't installed"},
      {"unavailable", size, hash, "update/Tessarune.exe.status", "503 Service Unavailable",
       "download failed: 503 Service Unavailable"},
  };
  SigningKey key;
  for (const auto& c : cases) {
    Install install;
    ServiceSite site(std::string("install-") + c.name);
    publish(site, key, image, c.size, c.hash);
    if (c.control) site.put(c.control, c.controlText);
    EXPECT_EQ(install.run(site, key).message(), c.error) << c.name;
    install.expectUntouched(c.name);
  }
}

TEST(UpdateInstall, AServerThatStopsMidDownloadLeavesNothingBehind) {
  Install install;
  ServiceSite site("install-cut");
  SigningKey key;
  const std::string image = testsupport::copyImage(1048576, "3.9.4");
  publish(site, key, image, static_cast<long long>(image.size()), testupdate::sha256Hex(image));
  site.put("update/Tessarune.exe.cut", "300000");
  const std::string error = install.run(site, key).message();
  // Depending on where the connection dropped, the system reports a broken read or the body
  // simply ends short.
  EXPECT_TRUE(error.starts_with("download interrupted: ") ||
              error == "download was incomplete. Try again")
      << error;
  install.expectUntouched("cut");
}

TEST(UpdateInstall, RefusesUnsignedAndCurrentManifestsBeforeDownloading) {
  SigningKey key;
  const std::string image = testsupport::copyImage(1048576, "3.9.4");
  {
    Install install;
    ServiceSite site("install-unsigned");
    update::updateManifest m;
    m.version = "3.9.4";
    m.sha256 = testupdate::sha256Hex(image);
    site.put("update/latest.json", testupdate::manifestText(m, nullptr));
    site.put("update/Tessarune.exe", image);
    EXPECT_EQ(install.run(site, key).message(),
              "this update isn't signed by Tessarune, so it wasn't offered");
    install.expectUntouched("unsigned");
    EXPECT_EQ(site.requests().size(), 1u) << "the file was downloaded";
  }
  {
    Install install;
    ServiceSite site("install-current");
    update::updateManifest m;
    m.version = "3.9.3";
    m.sha256 = testupdate::sha256Hex(image);
    site.put("update/latest.json", testupdate::manifestText(m, &key));
    EXPECT_EQ(install.run(site, key).message(), "you're already on the latest version");
    install.expectUntouched("current");
  }
}

TEST(UpdateInstall, PutsTheRunningFileBackWhenTheSwapFails) {
  SigningKey key;
  {
    // Another process holds the running file without sharing: it cannot be renamed.
    Install install;
    ServiceSite site("install-held");
    const std::string image = testsupport::copyImage(1048576, "3.9.4");
    publish(site, key, image, static_cast<long long>(image.size()), testupdate::sha256Hex(image));
    base::UniqueHandle held(CreateFileW(base::utf16(install.exe).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.valid());
    const std::string error = install.run(site, key).message();
    held.reset();
    EXPECT_TRUE(error.starts_with("couldn't replace the app: ") && error.size() > 26) << error;
    install.expectUntouched("held");
  }
  {
    // The download passes its checks but is no program: the new version cannot start.
    Install install;
    ServiceSite site("install-nostart");
    const std::string notAProgram(4096, 'x');
    publish(site, key, notAProgram, 4096, testupdate::sha256Hex(notAProgram));
    const std::string error = install.run(site, key).message();
    EXPECT_TRUE(error.starts_with("couldn't start the new version: ")) << error;
    install.expectUntouched("no start");
  }
}

}  // namespace
