// Windows' own command-line tools, run as child processes: the hidden style that waits and
// captures output, the console style for long maintenance jobs, PowerShell, and the one-line
// error text made from a failed tool's output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tweaks {

// Which of a hidden tool's output streams the caller gets back.
enum class Output {
  combined,    // standard output and standard error together
  stdoutOnly,  // standard output; standard error is discarded
  discard,     // nothing
};

// Runs the tool (found on the system search path) with a hidden window and no console, waits
// for it and returns its output as asked. A non-zero exit code is the error "exit status N";
// the output is returned beside it either way.
base::Result<std::string> runTool(const std::string& tool, const std::vector<std::string>& args,
                                  Output output = Output::combined);

// Starts the tool hidden, like runTool, without waiting for it or reading its output.
base::Error startTool(const std::string& tool, const std::vector<std::string>& args);

// Starts cmd.exe in a console window of its own with the command line exactly as given
// (beginning with "cmd.exe"), without waiting for it.
base::Error startConsole(const std::string& commandLine);

// Runs a PowerShell script hidden, without profile or prompts, progress output silenced.
// Returns the combined output with surrounding white space trimmed, and the exit error.
base::Result<std::string> ps(const std::string& script);

// The one-line error text made from a failed tool's output: trimmed, cut at the first line
// break, shortened to 180 bytes plus "…" (never inside a character), or "failed" when empty.
std::string firstLine(std::string_view text);

// The command line that hands each argument to the tool unchanged, quoted the way the C
// runtime and CommandLineToArgvW split it again.
std::string commandLine(const std::string& tool, const std::vector<std::string>& args);

}  // namespace tweaks
