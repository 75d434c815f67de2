// The program without its window: a setup applied, everything reverted or the status written,
// for the tools that run one command line on many PCs and read its exit code.
#pragma once

#include <string>
#include <vector>

namespace app {

// What the arguments after the program name ask for.
struct CommandLine {
  enum class Mode { page, applySetup, revertAll, status, check, refused };
  Mode mode = Mode::page;
  std::string file;           // the setup file, or where the status goes ("-": standard output)
  bool restorePoint = false;  // --apply-setup only: make a restore point first
  int waitSeconds = 0;        // --wait: how long to wait for another copy's changes to end
};

// The exit codes a deployment tool can act on. Where Windows has a number for the answer, it is
// Windows' number, so that every tool reads it right.
enum ExitCode : int {
  kDone = 0,        // everything done, or nothing left to do
  kSomeFailed = 1,  // some items failed; each is named on the output and in the log
  kRefused = 2,     // the file or the arguments were refused; nothing changed
  kNotAdmin = 5,    // ERROR_ACCESS_DENIED: not running as Administrator; nothing changed
  // ERROR_INSTALL_ALREADY_RUNNING, "try again later": another copy of Tessarune kept making
  // changes past --wait; nothing changed.
  kOtherCopy = 1618,
  // ERROR_SUCCESS_REBOOT_REQUIRED: done, and Windows must restart for some changes to act.
  kRestart = 3010,
  // ERROR_INSTALL_FAILURE: the program stopped on a fault of its own.
  kCrashed = 1603,
};

// The exit code of a run that changed `changed` items and failed `failed`: a failure wins; any
// change asks for a restart, as the page's note after a bulk change does.
int exitCodeFor(size_t failed, size_t changed);

// The longest --wait taken: a day.
inline constexpr int kMaxWaitSeconds = 86400;

inline constexpr const char* kUsage =
    "usage: Tessarune.exe [--apply-setup <file> [--restore-point] | --revert-all | "
    "--status <out.json|-> | --check <file>] [--wait <seconds>]";

// The page mode takes no arguments but its own ("--updated", and the development build's
// "--webview2-host"); anything else not given above is refused.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// Runs one of the windowless modes to its end and returns its exit code. The order of the
// checks: administrator rights; the program's own file and folder and the setup file, which no
// account but SYSTEM, Administrators and Windows' installer may be able to change; then (for
// the modes that change anything) the lock that lets one copy at a time make changes, held for
// the whole run; then the mode's own work. The status and the check read without the lock,
// never wait, and leave no line in the activity log unless they fail.
int runCommandLine(const CommandLine& command, bool elevated);

// Says the usage line where a person can see it; the exit code for refused arguments.
int refuseArguments();

}  // namespace app
