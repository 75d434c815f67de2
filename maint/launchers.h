// Long Windows maintenance jobs started in a console window of their own, so the user can
// watch them and the program does not wait for them, and the System Restore wizard.
#pragma once

#include <string>

#include "base/error.h"

namespace maint {

// The command line of the repair window: DISM, then SFC, each named as given (consoleTool).
std::string repairCommandLine(const std::string& dism, const std::string& sfc);

// Starts the console window without waiting for it; only a failure to start is reported. The
// window works in the system folder: the commands name every tool by its full path
// (sys::consoleTool), never by a bare name that cmd would first look for in a folder of
// the user's.
base::Error launchConsole(const std::string& title, const std::string& commands);

base::Error launchRepair();
base::Error optimizeDrives();
base::Error openSystemRestore();

}  // namespace maint
