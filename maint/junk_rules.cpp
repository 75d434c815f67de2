#include "maint/junk_rules.h"

#include "base/files.h"
#include "base/text.h"

namespace maint {

namespace {

bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isSlash(char c) {
  return c == '\\' || c == '/';
}

// Lower case, backslashes only, no closing backslash.
std::string comparable(std::string_view path) {
  std::string out = base::lower(path);
  for (char& c : out)
    if (c == '/') c = '\\';
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

}  // namespace

bool absolutePath(std::string_view path) {
  if (path.size() >= 3 && isLetter(path[0]) && path[1] == ':' && isSlash(path[2])) return true;
  return path.size() >= 3 && isSlash(path[0]) && isSlash(path[1]) && !isSlash(path[2]);
}

bool coversFolder(std::string_view folder, std::string_view kept) {
  const std::string above = comparable(folder);
  const std::string below = comparable(kept);
  if (below.empty()) return false;
  if (above.empty()) return true;
  if (below.size() == above.size()) return below == above;
  return below.size() > above.size() && below.compare(0, above.size(), above) == 0 &&
         below[above.size()] == '\\';
}

std::string targetFolder(std::string_view base, std::string_view rest) {
  if (base.empty() || !absolutePath(base)) return {};
  return rest.empty() ? std::string(base) : base::joinPath(base, rest);
}

std::string unlessCovering(std::string folder, const std::vector<std::string>& kept) {
  for (const auto& k : kept)
    if (coversFolder(folder, k)) return {};
  return folder;
}

std::string tempRefusal(const std::string& path, const base::FileIdentity& folder,
                        const std::optional<base::FileIdentity>& defaultTemp,
                        const std::vector<base::FileIdentity>& kept) {
  if (defaultTemp && folder == *defaultTemp) return {};
  for (const base::FileIdentity& k : kept)
    if (folder == k)
      return "your temp folder setting names " + path +
             ", a folder Windows or you keep, so nothing there is deleted";
  const std::string name = base::lower(base::baseName(comparable(path)));
  if (name != "temp" && name != "tmp")
    return "your temp folder setting names " + path +
           ", which isn't a temp folder, so nothing there is deleted";
  return {};
}

}  // namespace maint
