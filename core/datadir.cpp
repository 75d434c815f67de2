#include "core/datadir.h"

#include <windows.h>
#include <shlobj.h>

#include <atomic>

#include "base/files.h"
#include "base/folders.h"

namespace core {

namespace {

std::string& programDataForTests() {
  static std::string folder;
  return folder;
}

std::string systemProgramData() {
  if (!programDataForTests().empty()) return programDataForTests();
  auto known = base::knownFolder(FOLDERID_ProgramData);
  return known.ok() ? known.value : "C:\\ProgramData";
}

std::string systemLocalAppData() {
  auto known = base::knownFolder(FOLDERID_LocalAppData);
  return known.ok() ? known.value : std::string();
}

}  // namespace

chosenDataDir chooseDataDir(const std::string& programData, const std::string& localAppData) {
  chosenDataDir chosen{base::joinPath(programData, "Tessarune"), {}};
  chosen.secured = secureFolder(chosen.path);
  if (!chosen.secured.error && base::writable(chosen.path)) return chosen;
  if (!localAppData.empty()) {
    chosenDataDir fallback{base::joinPath(localAppData, "Tessarune\\Data"), {}};
    fallback.secured = secureFolder(fallback.path);
    // What was found where the first choice should be is reported all the same.
    fallback.secured.tookOver |= chosen.secured.tookOver;
    fallback.secured.setAside.insert(fallback.secured.setAside.begin(),
                                     chosen.secured.setAside.begin(),
                                     chosen.secured.setAside.end());
    return fallback;
  }
  return chosen;
}

void useProgramDataForTests(const std::string& folder) {
  programDataForTests() = folder;
}

std::string dataDir() {
  static const chosenDataDir chosen = chooseDataDir(systemProgramData(), systemLocalAppData());
  // Logging asks for the data folder again; by then the choice is made and reported.
  static std::atomic<bool> reported{false};
  if (!reported.exchange(true)) logSecured(chosen.secured);
  return chosen.path;
}

std::string settingsPath() {
  return base::joinPath(dataDir(), "settings.json");
}

std::string logPath() {
  return base::joinPath(base::dirOf(settingsPath()), "activity.log");
}

}  // namespace core
