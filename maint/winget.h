// Where winget is run from. The program runs elevated, so winget is only ever started from
// App Installer's package folder under Program Files\WindowsApps, which only the system can
// write: never from the user's WindowsApps alias folder or from the search path, both of
// which an ordinary program of the user can fill with a file of its choosing.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace maint {

// The name of the newest App Installer package folder among the given folder names (64-bit
// packages of Microsoft's App Installer family only), or "" when none is one.
std::string newestAppInstallerFolder(const std::vector<std::string>& names);

// winget.exe in the newest App Installer package folder under Program Files\WindowsApps.
base::Result<std::string> appInstallerWinget();

}  // namespace maint
