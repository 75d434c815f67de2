#include "update/cleanup.h"

#include "base/files.h"
#include "base/text.h"
#include "core/datadir.h"

namespace update {

void removeWingetLeftovers() {
  base::walkTree(core::dataDir(), 0, [](const base::HeldFolder& in, const base::TreeEntry& entry) {
    const std::string name = base::lower(entry.name);
    if (!entry.folder() && name.starts_with("tessarune-winget-") && name.ends_with(".json"))
      in.removeFile(entry);
    return false;
  });
}

std::vector<std::string> removeOldProfile() {
  std::vector<std::string> removed;
  if (const std::string appData = base::getEnv("APPDATA"); !appData.empty()) {
    for (const char* name : {"Tessarune.exe", "tessarune.exe"}) {
      const std::string profile = base::joinPath(appData, name);
      if (base::isDir(profile) && !base::removeTree(profile))
        removed.push_back(std::string("%AppData%\\") + name + " (old browser data)");
    }
  }

  return removed;
}

}  // namespace update
