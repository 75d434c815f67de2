#include "games/glob.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "base/files.h"
#include "base/handle.h"
#include "base/text.h"
#include "base/utf.h"
#include "games/library_rules.h"
#include "system/listing.h"

namespace games {

namespace {

bool hasWildcard(std::string_view element) {
  return element.find_first_of("*?") != std::string_view::npos;
}

uint64_t joined(DWORD high, DWORD low) {
  return (static_cast<uint64_t>(high) << 32) | low;
}

}  // namespace

std::vector<foundFile> listFolder(const std::string& folder, const std::string& element) {
  std::vector<foundFile> out = sys::listFolder(folder);
  std::erase_if(
      out, [&](const foundFile& f) { return !wildcardMatch(element, base::baseName(f.path)); });
  return out;
}

namespace {

std::optional<foundFile> examine(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(base::utf16(path).c_str(), GetFileExInfoStandard, &data))
    return std::nullopt;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return std::nullopt;
  return foundFile{path, joined(data.nFileSizeHigh, data.nFileSizeLow),
                   (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
}

}  // namespace

std::vector<foundFile> glob(const std::string& pattern) {
  const std::vector<std::string> elements = base::split(pattern, '\\');
  // The fixed start of the path, up to the first element with a wildcard.
  size_t first = 0;
  while (first < elements.size() && !hasWildcard(elements[first])) ++first;
  std::vector<std::string> start(elements.begin(), elements.begin() + first);
  const std::string fixed = base::join(start, "\\");
  if (first == elements.size()) {
    auto file = examine(fixed);
    return file ? std::vector<foundFile>{*file} : std::vector<foundFile>{};
  }
  std::vector<foundFile> level = {{fixed, 0, true}};
  for (size_t i = first; i < elements.size(); ++i) {
    std::vector<foundFile> next;
    for (const foundFile& folder : level) {
      if (!folder.dir) continue;
      if (hasWildcard(elements[i])) {
        auto found = listFolder(folder.path, elements[i]);
        next.insert(next.end(), found.begin(), found.end());
      } else if (auto file = examine(base::joinPath(folder.path, elements[i]))) {
        next.push_back(*file);
      }
    }
    level = std::move(next);
  }
  return level;
}

uint64_t modTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(base::utf16(path).c_str(), GetFileExInfoStandard, &data)) return 0;
  return joined(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
}

}  // namespace games
