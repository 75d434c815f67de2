/*
 * Reads a single folder level into entries sorted by path, and checks a single path for being a
 * link, so that a caller can walk a tree without leaving it.
 */
#include "system/listing.h"

#include <windows.h>

#include <algorithm>

#include "base/files.h"
#include "base/handle.h"
#include "base/utf.h"

namespace sys {

std::vector<folderEntry> listFolder(const std::string& folder) {
  std::vector<folderEntry> out;
  WIN32_FIND_DATAW found;
  base::UniqueFind find(FindFirstFileExW(base::utf16(base::joinPath(folder, "*")).c_str(),
                                         FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH));
  // A folder that cannot be opened gives the same empty list as one without entries.
  if (!find) return out;
  do {
    const std::string name = base::utf8(found.cFileName);
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined; high 1 and low 5
    // give 4294967301.
    const uint64_t size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    out.push_back({base::joinPath(folder, name), size,
                   (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(find.get(), &found));
  std::sort(out.begin(), out.end(),
            [](const folderEntry& a, const folderEntry& b) { return a.path < b.path; });
  return out;
}

bool isLinkOrMissing(const std::string& path) {
  // Reports the attributes of the link itself, not of its target.
  const DWORD attributes = GetFileAttributesW(base::utf16(path).c_str());
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace sys
