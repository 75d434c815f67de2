#include "update/cleanup.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <set>

#include "base/files.h"
#include "base/folders.h"
#include "base/text.h"

namespace update {

namespace {

constexpr std::array<std::string_view, 10> kSkippedFolders = {
    "node_modules", ".git",         "appdata",  "windowsapps", "steamapps",
    "my games",     "$recycle.bin", "packages", "cache",       "webview2"};

constexpr base::Attempts kRetries{12, std::chrono::milliseconds(400)};

}  // namespace

std::string pathKey(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  std::replace(path.begin(), path.end(), '/', '\\');
  return base::lower(path);
}

std::vector<std::string> knownFolders(const std::function<base::Result<std::string>()>& exePath) {
  std::vector<std::string> folders;
  std::set<std::string> seen;
  auto add = [&](const std::string& folder) {
    if (seen.insert(pathKey(folder)).second) folders.push_back(folder);
  };
  if (auto exe = exePath(); exe.ok()) add(base::dirOf(exe.value));
  if (const std::string home = base::getEnv("USERPROFILE"); !home.empty())
    for (const char* sub :
         {"Downloads", "Desktop", "Documents", "Videos", "Pictures", "Music", "OneDrive",
          "OneDrive\\Desktop", "OneDrive\\Documents", "OneDrive\\Downloads"})
      add(base::joinPath(home, sub));
  for (const char* variable : {"LOCALAPPDATA", "APPDATA"})
    if (const std::string value = base::getEnv(variable); !value.empty())
      add(base::joinPath(value, "Tessarune"));
  // The machine's own folders come from the system: a user may set these variables to anything.
  for (const KNOWNFOLDERID* id :
       {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramData})
    if (auto known = base::knownFolder(*id); known.ok())
      add(base::joinPath(known.value, "Tessarune"));
  if (const std::string local = base::getEnv("LOCALAPPDATA"); !local.empty()) {
    add(base::joinPath(local, "Programs"));
    add(base::joinPath(local, "Temp"));
  }
  return folders;
}

void walkExes(const std::string& folder, int depth, const ExeVisit& visit) {
  base::walkTree(folder, depth, [&](const base::HeldFolder& in, const base::TreeEntry& entry) {
    if (!entry.folder()) {
      visit(in, entry);
      return false;
    }
    const std::string lowerName = base::lower(entry.name);
    return std::find(kSkippedFolders.begin(), kSkippedFolders.end(), lowerName) ==
           kSkippedFolders.end();
  });
}

bool removeWithRetry(const std::string& path) {
  return !base::removeFile(path, kRetries);
}

bool removeWithRetry(const base::HeldFolder& folder, const base::TreeEntry& entry) {
  return !folder.removeFile(entry, kRetries);
}

}  // namespace update
