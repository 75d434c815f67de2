#include <windows.h>
#include <sddl.h>

#include <set>

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "base/files.h"
#include "base/security.h"
#include "base/utf.h"
#include "core/activity.h"
#include "tests/support/fixtures.h"

namespace {

using Mode = app::CommandLine::Mode;

TEST(CommandLine, ArgumentsChooseOneModeOrAreRefused) {
  struct Case {
    std::vector<std::string> args;
    Mode mode;
    std::string file;
    bool restorePoint;
  };
  const Case cases[] = {
      {{}, Mode::page, "", false},
      {{"--updated"}, Mode::page, "", false},
      {{"--apply-setup", "C:\\lab.tessarune"}, Mode::applySetup, "C:\\lab.tessarune", false},
      {{"--apply-setup", "lab.tessarune", "--restore-point"},
       Mode::applySetup,
       "lab.tessarune",
       true},
      {{"--restore-point", "--apply-setup", "lab.tessarune"},
       Mode::applySetup,
       "lab.tessarune",
       true},
      {{"--revert-all"}, Mode::revertAll, "", false},
      {{"--status", "-"}, Mode::status, "-", false},
      {{"--status", "C:\\out.json"}, Mode::status, "C:\\out.json", false},
      {{"--check", "lab.tessarune"}, Mode::check, "lab.tessarune", false},
      {{"--revert-all", "--wait", "30"}, Mode::revertAll, "", false},
      {{"--wait", "0", "--apply-setup", "a"}, Mode::applySetup, "a", false},
      // Refused: unknown, a missing value, two modes, a mode's option on another mode, the
      // window's own argument beside a windowless mode.
      {{"--foo"}, Mode::refused, "", false},
      {{"--UPDATED"}, Mode::refused, "", false},
      {{"lab.tessarune"}, Mode::refused, "", false},
      {{"--apply-setup"}, Mode::refused, "", false},
      {{"--apply-setup", ""}, Mode::refused, "", false},
      {{"--apply-setup", "--restore-point"}, Mode::refused, "", false},
      {{"--status"}, Mode::refused, "", false},
      {{"--revert-all", "--status", "-"}, Mode::refused, "", false},
      {{"--apply-setup", "a", "--apply-setup", "b"}, Mode::refused, "", false},
      {{"--revert-all", "--restore-point"}, Mode::refused, "", false},
      {{"--restore-point"}, Mode::refused, "", false},
      {{"--revert-all", "--updated"}, Mode::refused, "", false},
      {{"--revert-all", "extra"}, Mode::refused, "", false},
      {{"--check"}, Mode::refused, "", false},
      {{"--check", "a", "--restore-point"}, Mode::refused, "", false},
      {{"--wait", "5"}, Mode::refused, "", false},  // the window never waits
      {{"--revert-all", "--wait"}, Mode::refused, "", false},
      {{"--revert-all", "--wait", "-1"}, Mode::refused, "", false},
      {{"--revert-all", "--wait", "ten"}, Mode::refused, "", false},
      {{"--revert-all", "--wait", "86401"}, Mode::refused, "", false},
      {{"--revert-all", "--wait", "1", "--wait", "2"}, Mode::refused, "", false},
  };
  for (const Case& c : cases) {
    const app::CommandLine got = app::parseCommandLine(c.args);
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(got.mode, c.mode) << shown;
    EXPECT_EQ(got.file, c.file) << shown;
    EXPECT_EQ(got.restorePoint, c.restorePoint) << shown;
  }
}

// What each outcome answers: Windows' own numbers where it has one, which deployment tools act
// on (success, restart, retry, failure), and none that a fault could also give.
TEST(CommandLine, ExitCodesAreTheOnesDeploymentToolsActOn) {
  struct Case {
    size_t failed, changed;
    int code;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{0, 3, 3010}, Case{1, 0, 1}, Case{2, 5, 1}})
    EXPECT_EQ(app::exitCodeFor(c.failed, c.changed), c.code) << c.failed << " " << c.changed;
  const std::set<int> answers = {app::kDone,      app::kSomeFailed, app::kRefused, app::kNotAdmin,
                                 app::kOtherCopy, app::kRestart,    app::kCrashed};
  EXPECT_EQ(answers.size(), 7u) << "two answers share a code";
  EXPECT_EQ(app::kNotAdmin, static_cast<int>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(app::kOtherCopy, static_cast<int>(ERROR_INSTALL_ALREADY_RUNNING));
  EXPECT_EQ(app::kRestart, static_cast<int>(ERROR_SUCCESS_REBOOT_REQUIRED));
  EXPECT_FALSE(answers.contains(3)) << "the C runtime's own code for an aborted program";
}

// Without administrator rights nothing changes: the refusal is the only line in the log, and the
// status still answers in its own form, with the reason.
TEST(CommandLine, WithoutAdministratorRightsNothingIsWritten) {
  const std::string data = base::getEnv("ProgramData");
  testsupport::ScratchDir folder("command-line");
  const std::string setup = folder.file("lab.tessarune");
  ASSERT_FALSE(base::writeFileAtomic(setup, R"({"app":"Tessarune","tweaks":["fileext"]})"));
  core::logActivity("Test", "the log is there before");
  const auto before = testsupport::filesUnder(data);
  const std::string log = data + "\\Tessarune\\activity.log";
  const std::string logBefore = base::readFile(log).value;
  for (const Mode mode : {Mode::applySetup, Mode::revertAll, Mode::status, Mode::check}) {
    const app::CommandLine command{mode, mode == Mode::status ? folder.file("out.json") : setup,
                                   false};
    EXPECT_EQ(app::runCommandLine(command, false), app::kNotAdmin);
  }
  const base::Json status = base::decode(base::readFile(folder.file("out.json")).value).value;
  std::vector<std::string> keys;
  for (const auto& item : status.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"format", "version", "computer", "time", "error"}));
  EXPECT_EQ(status["format"], 1);
  EXPECT_NE(status["error"].get<std::string>().find("administrator rights"), std::string::npos);
  EXPECT_EQ(testsupport::filesUnder(data), before);
  // One refusal line for each mode but the check, which never writes to the log.
  const std::string added = base::readFile(log).value.substr(logBefore.size());
  size_t lines = 0;
  for (char c : added) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 3u) << added;
}

// A deployment tool must not run what another account could have swapped: a program or setup
// that an account other than SYSTEM, Administrators or Windows' installer may change.
TEST(CommandLine, PlacesOtherAccountsCanChangeAreNotTrusted) {
  struct Case {
    const wchar_t* sddl;
    bool changeable;
  };
  const Case cases[] = {
      // Program Files as Windows makes it: the installer owns it, users read, and the creator
      // entry passes only to what is made inside.
      {L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
       L"D:PAI(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)"
       L"(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)"
       L"(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)",
       false},
      {L"O:BAD:(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)", false},
      // C:\ as Windows makes it: users may add folders there, and own what they add.
      {L"O:SYD:(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)(A;CI;LC;;;AU)(A;CIIO;SDGXGWGR;;;AU)",
       true},
      {L"O:BAD:(A;;FA;;;BA)(A;;0x1301bf;;;AU)", true},  // users may change it
      {L"O:BAD:(A;;FA;;;BA)(A;;FA;;;WD)", true},        // everyone may
      {L"O:S-1-5-21-1-2-3-1001D:(A;;FA;;;BA)", true},   // a user owns it
      {L"O:BAD:(A;;FA;;;BA)(A;;WD;;;BU)", true},        // may change its access
  };
  for (const Case& c : cases) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(
        ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1, &sd, nullptr))
        << base::utf8(c.sddl);
    EXPECT_EQ(base::descriptorChangeableByOthers(sd), c.changeable) << base::utf8(c.sddl);
    LocalFree(sd);
  }
}

}  // namespace
