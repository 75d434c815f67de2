// The program's data folder: C:\ProgramData\Tessarune, or the per-user fallback. Its base
// folders come from the system (known folders), never from environment variables, and the
// folder is kept for Administrators alone (core/state_access.h).
#pragma once

#include <string>

#include "core/state_access.h"

namespace core {

// Chosen on the first call and the same for the rest of the process. When choosing took over
// a folder others could change, the activity log says so once.
std::string dataDir();

struct chosenDataDir {
  std::string path;
  securedFolder secured;  // how the chosen folder was made or checked
};
// The choice itself: programData\Tessarune when it can be secured and written, else
// localAppData\Tessarune\Data (secured too), else the first all the same.
chosenDataDir chooseDataDir(const std::string& programData, const std::string& localAppData);

// Test programs only: the folder standing in for the system's ProgramData, so that each test
// program has a data folder of its own. Called before the first dataDir.
void useProgramDataForTests(const std::string& folder);

std::string settingsPath();
std::string logPath();

}  // namespace core
