// The program without its window: a setup applied, everything reverted or the status written,
// for the tools that run one command line on many PCs and read its exit code.
#pragma once

#include <string>
#include <vector>

namespace app {

// What the arguments after the program name ask for.
struct CommandLine {
  enum class Mode { page, applySetup, revertAll, status, refused };
  Mode mode = Mode::page;
  std::string file;           // the setup file, or where the status goes ("-": standard output)
  bool restorePoint = false;  // --apply-setup only: make a restore point first
  int waitSeconds = 0;        // --wait: how long to wait for another copy's changes to end
};

// The exit codes a deployment tool can act on.
enum ExitCode : int {
  kDone = 0,        // everything done
  kSomeFailed = 1,  // some items failed; each is named on the output and in the log
  kRefused = 2,     // the file or the arguments were refused; nothing changed
  kNotAdmin = 3,    // not running as Administrator; nothing changed
  // Another copy of Tessarune kept making changes past --wait; nothing changed. Windows'
  // ERROR_INSTALL_ALREADY_RUNNING, which deployment tools take as "try again later".
  kOtherCopy = 1618,
};

// The longest --wait taken: a day.
inline constexpr int kMaxWaitSeconds = 86400;

inline constexpr const char* kUsage =
    "usage: Tessarune.exe [--apply-setup <file> [--restore-point] | --revert-all | "
    "--status <out.json|->] [--wait <seconds>]";

// The page mode takes no arguments but its own ("--updated", and the development build's
// "--webview2-host"); anything else not given above is refused.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// Runs one of the windowless modes to its end and returns its exit code. The order of the
// checks: administrator rights, then (for the modes that change anything) the lock that lets
// one copy at a time make changes, held for the whole run, then the mode's own work. The
// status reads without the lock and never waits.
int runCommandLine(const CommandLine& command, bool elevated);

// Says the usage line where a person can see it; the exit code for refused arguments.
int refuseArguments();

}  // namespace app
