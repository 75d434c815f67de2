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
};

// The exit codes a deployment tool can act on.
enum ExitCode : int {
  kDone = 0,        // everything done
  kSomeFailed = 1,  // some items failed; each is named on the output and in the log
  kRefused = 2,     // the file or the arguments were refused; nothing changed
  kNotAdmin = 3,    // not running as Administrator; nothing changed
  kOtherCopy = 4,   // another copy of Tessarune is running; nothing changed
};

inline constexpr const char* kUsage =
    "usage: Tessarune.exe [--apply-setup <file> [--restore-point] | --revert-all | "
    "--status <out.json|->]";

// The page mode takes no arguments but its own ("--updated", and the development build's
// "--webview2-host"); anything else not given above is refused.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// Runs one of the windowless modes to its end and returns its exit code. The order of the
// checks: administrator rights, another copy, then the mode's own work.
int runCommandLine(const CommandLine& command, bool elevated);

// Says the usage line where a person can see it; the exit code for refused arguments.
int refuseArguments();

}  // namespace app
