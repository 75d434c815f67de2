// The program's start and end: the order in which it checks, claims, loads, opens its window
// and shuts down.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/window_host.h"
#include "base/error.h"

namespace app {

inline constexpr const char* kWindowTitle = "Tessarune BETA";

// The whole life of the program after the elevation flag is known; returns the exit code.
// args are the command-line arguments after the program name.
int runProgram(const std::vector<std::string>& args, bool elevated, std::string_view pageHtml);

// The single-instance wait: 15 s when started by an update ("--updated" anywhere), else none.
int instanceWaitMs(const std::vector<std::string>& args);

// Tells the user why the window could not be opened: a WebView2 runtime message offering its
// download page when no usable runtime is installed for all users, the runtime's own failure
// when it did not start, else the error as it stands; nothing when the user closed the window.
// Returns the program's exit code: 0 when the user closed the window, else 1.
int showStartFailure(const base::Error& error, ShellFailure failure);

// The system's DPI as a percentage of 96, or 100 when the system cannot say.
int scalePercent();

}  // namespace app
