#include <windows.h>

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "base/files.h"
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

TEST(CommandLine, WithoutAdministratorRightsNothingIsWritten) {
  const std::string data = base::getEnv("ProgramData");
  testsupport::ScratchDir folder("command-line");
  const std::string setup = folder.file("lab.tessarune");
  ASSERT_FALSE(base::writeFileAtomic(setup, R"({"app":"Tessarune","tweaks":["fileext"]})"));
  const auto before = testsupport::filesUnder(data);
  const std::string log = data + "\\Tessarune\\activity.log";
  const std::string logBefore = base::readFile(log).value;
  for (const Mode mode : {Mode::applySetup, Mode::revertAll, Mode::status}) {
    const app::CommandLine command{mode, mode == Mode::status ? folder.file("out.json") : setup,
                                   false};
    EXPECT_EQ(app::runCommandLine(command, false), app::kNotAdmin);
  }
  EXPECT_FALSE(base::pathExists(folder.file("out.json")));
  EXPECT_EQ(testsupport::filesUnder(data), before);
  EXPECT_EQ(base::readFile(log).value, logBefore);
}

}  // namespace
