#include "update/cleanup.h"

#include "base/folders.h"
#include "base/text.h"
#include "core/program.h"
#include "update/copies.h"
#include "update/version.h"

namespace update {

std::vector<std::string> cleanRecycleBin() {
  std::vector<std::string> removed;
  std::vector<std::string> drives;
  // The system's own drive, from the system rather than SystemDrive, which a user may set.
  if (const std::string windows = base::windowsFolder(); windows.size() >= 2 && windows[1] == ':')
    drives.push_back(windows.substr(0, 2));
  for (const char* drive : {"C:", "D:", "E:"}) drives.push_back(drive);
  for (const auto& drive : drives) {
    // One folder per user, each held while its files are looked at; a user may put a link here,
    // and what it leads to is not the Recycle Bin, so it is never entered.
    const std::string bin = drive + "\\$Recycle.Bin";
    base::walkTree(bin, 1, [&](const base::HeldFolder& folder, const base::TreeEntry& entry) {
      if (entry.folder()) return true;
      if (folder.path() != bin && entry.name.starts_with("$R") &&
          base::lower(entry.name).ends_with(".exe")) {
        const auto version = tessaruneVersionOf(entry.path);
        if (!version || newer(*version, core::kVersion)) return false;
        if (folder.removeFile(entry)) return false;
        if (auto info = folder.entry("$I" + entry.name.substr(2))) folder.removeFile(*info);
        removed.push_back("Recycle Bin copy (" + *version + ")");
      }
      return false;
    });
  }
  return removed;
}

}  // namespace update
