// Removing other copies of the program and the leftovers of updates and downloads.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "base/tree.h"

namespace update {

struct cleanupResult {
  std::optional<std::vector<std::string>> removed;
  std::optional<std::vector<std::string>> kept;
  std::string renamed;
};
TESSARUNE_RECORD(cleanupResult, removed, kept, renamed)

// What the clean-up needs from the running program.
struct CleanupContext {
  std::function<base::Result<std::string>()> exePath;
  // Closes running copies that are not newer than this one.
  std::function<void(const std::string& exe)> closeOldCopies;
  // Told the new path once the running file has been renamed.
  std::function<void(const std::string& exe)> renamed;
};

// The folders where copies are looked for, each once, in order.
std::vector<std::string> knownFolders(const std::function<base::Result<std::string>()>& exePath);

// Calls visit with every file below folder, in name order, entering subfolders down to depth
// levels; skipped folder names and links are never entered. Each file comes with its folder,
// held open while the visit runs, so that a delete lands on that file and nowhere else.
using ExeVisit = std::function<void(const base::HeldFolder& folder, const base::TreeEntry& file)>;
void walkExes(const std::string& folder, int depth, const ExeVisit& visit);

// Deletes the file through a handle on it, trying 12 times 400 ms apart; true once it is gone.
bool removeWithRetry(const std::string& path);
bool removeWithRetry(const base::HeldFolder& folder, const base::TreeEntry& file);

// The case-insensitive key of a path, without trailing separators.
std::string pathKey(std::string path);

// Older copies in the Recycle Bin; what was removed, for the log.
std::vector<std::string> cleanRecycleBin();
// Shortcuts to the program whose target is gone.
std::vector<std::string> cleanShortcuts();
// The winget export files an interrupted app listing left in the data folder.
void removeWingetLeftovers();
// The browser data folder that old copies kept in %AppData%; what was removed, for the log.
std::vector<std::string> removeOldProfile();

// The whole start-up clean-up, in order; its result for the overlay.
cleanupResult cleanupOldVersions(const CleanupContext& context);

}  // namespace update
