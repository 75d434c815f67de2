// Windows' own command-line tools, run as child processes: the hidden style that waits and
// captures output, the console style for long maintenance jobs, PowerShell, and the one-line
// error text made from a failed tool's output.
//
// Every Windows tool is started from its full path in the system folder (PowerShell from its
// WindowsPowerShell\v1.0 folder there), never looked up by bare name, and works in the system
// folder: the program runs as administrator, and a file named like a tool beside the program,
// in its working folder or in a folder on PATH must never run in the tool's place.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace sys {

// Which of a hidden tool's output streams the caller gets back.
enum class Output {
  combined,    // standard output and standard error together
  stdoutOnly,  // standard output; standard error is discarded
  discard,     // nothing
};

// How long a waited-for tool may run. When the time is up the tool is ended together with every
// process it started, and the run fails with "<tool> didn't finish in time".
using Deadline = std::chrono::milliseconds;
// Status probes and quick changes: a healthy tool answers in well under a second.
inline constexpr Deadline kProbeDeadline{60'000};
// Runs that may take many minutes (app installs, restore points): bounded all the same.
inline constexpr Deadline kLongDeadline{std::chrono::hours(2)};
inline constexpr Deadline kNoDeadline = Deadline::max();

// Runs the tool with a hidden window and no console, waits for it and returns its output as
// asked. A non-zero exit code is the error "exit status N"; the output is returned beside it
// either way. Reading stops once the tool has ended, even when a process it left behind still
// holds its output open. Runs may overlap: each tool inherits only its own pipe ends.
base::Result<std::string> runTool(const std::string& tool, const std::vector<std::string>& args,
                                  Output output = Output::combined,
                                  Deadline deadline = kProbeDeadline);

// Starts the tool hidden, like runTool, without waiting for it or reading its output.
base::Error startTool(const std::string& tool, const std::vector<std::string>& args);

// Starts cmd.exe in a console window of its own with the command line exactly as given
// (beginning with "cmd.exe"), without waiting for it. It works in the system folder, so every
// tool its commands name must be given by its full path (consoleTool).
base::Error startConsole(const std::string& commandLine);

// The tool's full path (toolPath) in double quotes, as a console's command line names it.
base::Result<std::string> consoleTool(const std::string& tool);

// Runs a PowerShell script hidden, without profile or prompts, progress output silenced.
// Returns the combined output with surrounding white space trimmed, and the exit error.
base::Result<std::string> ps(const std::string& script, Deadline deadline = kProbeDeadline);

// Where the tool is started from: its file in the system folder or PowerShell's own folder
// there. A name holding a folder (winget in App Installer's package folder) is taken as it stands.
base::Result<std::string> toolPath(const std::string& tool);

// The command line of a console window titled "Tessarune - <title>" that runs the commands,
// then shows "Finished." and waits for a key.
std::string consoleCommandLine(const std::string& title, const std::string& commands);
// Starts that console window without waiting for it; only a failure to start is reported. The
// window works in the system folder: the commands name every tool by its full path
// (consoleTool), never by a bare name that cmd would first look for in a folder of the user's.
base::Error launchConsole(const std::string& title, const std::string& commands);

// The one-line error text made from a failed tool's output: trimmed, cut at the first line
// break, shortened to 180 bytes plus "…" (never inside a character), or "failed" when empty.
std::string firstLine(std::string_view text);

// The command line that hands each argument to the tool unchanged, quoted the way the C
// runtime and CommandLineToArgvW split it again.
std::string commandLine(const std::string& tool, const std::vector<std::string>& args);

}  // namespace sys
