// Listing one folder without ever following a link, and the link check that every walk over
// folders others may write uses before it goes anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sys {

struct folderEntry {
  std::string path;
  uint64_t size = 0;
  bool dir = false;
};

// The entries of one folder, sorted by path in byte order; none when it cannot be listed. Links
// (symbolic links, junctions and other reparse points) are left out: a walk never goes where
// one points.
std::vector<folderEntry> listFolder(const std::string& folder);

// The path names a link (a reparse point) or cannot be examined.
bool isLinkOrMissing(const std::string& path);

}  // namespace sys
