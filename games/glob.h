// Files found by path patterns, as the game library looks for launchers' manifests, game
// folders and exes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace games {

struct foundFile {
  std::string path;
  uint64_t size = 0;
  bool dir = false;
};

// The paths matching a pattern whose elements may hold * and ? (letter case ignored), e.g.
// C:\Games\*\*.exe. Each element's matches are sorted by name in byte order, so the whole
// list is in path order. Folders that cannot be listed add nothing; links found on the way are
// never followed.
std::vector<foundFile> glob(const std::string& pattern);

// The entries of one folder whose names match the element, sorted by name; none when the
// folder cannot be listed. Links (symbolic links, junctions and other reparse points) are left
// out: the walk never goes where one points.
std::vector<foundFile> listFolder(const std::string& folder, const std::string& element);

// The path names a link (a reparse point) or cannot be examined.
bool isLinkOrMissing(const std::string& path);

// The file's last-write time in 100 ns units since 1601; 0 when it cannot be examined.
uint64_t modTime(const std::string& path);

}  // namespace games
