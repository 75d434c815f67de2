// Files found by path patterns, as the game library looks for launchers' manifests, game
// folders and exes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/listing.h"

namespace games {

using foundFile = sys::folderEntry;

// The paths matching a pattern whose elements may hold * and ? (letter case ignored), e.g.
// C:\Games\*\*.exe. Each element's matches are sorted by name in byte order, so the whole
// list is in path order. Folders that cannot be listed add nothing; links found on the way are
// never followed.
std::vector<foundFile> glob(const std::string& pattern);

// The entries of one folder (sys::listFolder, links left out) whose names match the element,
// sorted by name.
std::vector<foundFile> listFolder(const std::string& folder, const std::string& element);

// The file's last-write time in 100 ns units since 1601; 0 when it cannot be examined.
uint64_t modTime(const std::string& path);

}  // namespace games
