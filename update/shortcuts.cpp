#include "update/cleanup.h"

#include <windows.h>
#include <shlobj.h>

#include "base/files.h"
#include "base/folders.h"
#include "base/text.h"
#include "base/utf.h"
#include "update/shortcut_target.h"

namespace update {

namespace {

// Gone for good, not merely out of reach: a target on a drive that is not there now (an
// unplugged stick, a mapped drive offline) is not missing.
bool missing(const std::string& path) {
  if (GetFileAttributesW(base::utf16(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
  if (path.size() < 3 || path[1] != ':') return false;
  const std::wstring root = base::utf16(path.substr(0, 2) + "\\");
  return GetDriveTypeW(root.c_str()) != DRIVE_NO_ROOT_DIR &&
         GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::vector<std::string> cleanShortcuts() {
  std::vector<std::string> removed;
  std::vector<std::string> folders;
  auto under = [&](const char* variable, std::initializer_list<const char*> subs) {
    const std::string root = base::getEnv(variable);
    if (root.empty()) return;
    for (const char* sub : subs) folders.push_back(base::joinPath(root, sub));
  };
  under("USERPROFILE", {"Desktop", "OneDrive\\Desktop"});
  under("APPDATA", {"Microsoft\\Windows\\Start Menu\\Programs",
                    "Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar"});
  for (const KNOWNFOLDERID* id : {&FOLDERID_CommonPrograms, &FOLDERID_PublicDesktop})
    if (auto known = base::knownFolder(*id); known.ok()) folders.push_back(known.value);
  for (const auto& folder : folders) {
    base::walkTree(folder, 0, [&](const base::HeldFolder& in, const base::TreeEntry& entry) {
      const std::string name = base::lower(entry.name);
      if (entry.folder() || !name.ends_with(".lnk") || name.find("tessarune") == std::string::npos)
        return false;
      const std::string target = lnkTarget(entry.path);
      if (target.empty() || !missing(target)) return false;
      if (!in.removeFile(entry)) removed.push_back(entry.name + " (broken shortcut)");
      return false;
    });
  }
  return removed;
}

}  // namespace update
