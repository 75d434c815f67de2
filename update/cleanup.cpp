#include "update/cleanup.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <set>

#include "base/files.h"
#include "base/folders.h"
#include "base/handle.h"
#include "base/tree.h"
#include "base/text.h"
#include "base/utf.h"
#include "core/activity.h"
#include "core/datadir.h"
#include "core/program.h"
#include "update/copies.h"
#include "update/shortcut_target.h"
#include "update/version.h"

namespace update {

namespace {

constexpr const char* kStandardName = "Tessarune.exe";
constexpr const char* kTempName = "Tessarune.update.tmp";
constexpr int kWalkDepth = 3;

constexpr std::array<std::string_view, 10> kSkippedFolders = {
    "node_modules", ".git",         "appdata",  "windowsapps", "steamapps",
    "my games",     "$recycle.bin", "packages", "cache",       "webview2"};
constexpr std::array<std::string_view, 6> kDownloadEndings = {
    ".crdownload", ".part", ".opdownload", ".partial", ".download", ".tmp"};

std::string pathKey(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  std::replace(path.begin(), path.end(), '/', '\\');
  return base::lower(path);
}

// A file as the file system knows it, so that another path to the running file is known.
std::optional<std::array<DWORD, 3>> identityOf(const std::string& path) {
  base::UniqueHandle file(CreateFileW(base::utf16(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
  return std::array<DWORD, 3>{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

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

bool isFile(const std::string& path) {
  return base::pathExists(path) && !base::isDir(path);
}

std::optional<std::string_view> downloadEnding(const std::string& lowerName) {
  for (auto ending : kDownloadEndings)
    if (lowerName.ends_with(ending)) return ending;
  return std::nullopt;
}

void removeWingetLeftovers() {
  base::walkTree(core::dataDir(), 0, [](const base::HeldFolder& in, const base::TreeEntry& entry) {
    const std::string name = base::lower(entry.name);
    if (!entry.folder() && name.starts_with("tessarune-winget-") && name.ends_with(".json"))
      in.removeFile(entry);
    return false;
  });
}

constexpr base::Attempts kRetries{12, std::chrono::milliseconds(400)};

}  // namespace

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

cleanupResult cleanupOldVersions(const CleanupContext& context) {
  cleanupResult result;
  result.removed.emplace();
  result.kept.emplace();
  auto& removed = *result.removed;
  auto& kept = *result.kept;
  auto exe = context.exePath();
  if (!exe.ok()) return result;
  const std::string running = exe.value;
  const std::string folder = base::dirOf(running);

  for (const std::string& leftover : {running + ".old", base::joinPath(folder, kTempName)})
    if (isFile(leftover) && removeWithRetry(leftover)) removed.push_back(base::baseName(leftover));

  if (context.closeOldCopies) context.closeOldCopies(running);

  const auto ownIdentity = identityOf(running);
  std::set<std::string> visited;
  auto visit = [&](const base::HeldFolder& in, const base::TreeEntry& entry) {
    const std::string& path = entry.path;
    const std::string key = pathKey(path);
    if (key == pathKey(running) || !visited.insert(key).second) return;
    const std::string name = base::baseName(path);
    const std::string lowerName = base::lower(name);
    if (lowerName.size() > 8 && lowerName.starts_with("tessarune") && downloadEnding(lowerName)) {
      if (removeWithRetry(in, entry)) removed.push_back(name + " (unfinished download)");
      return;
    }
    if (!lowerName.ends_with(".exe") && !lowerName.ends_with(".exe.old")) return;
    const auto version = tessaruneVersionOf(path);
    if (!version) return;
    // The running file reached through another path (a link or another drive letter).
    if (ownIdentity && identityOf(path) == ownIdentity) return;
    if (newer(*version, core::kVersion)) {
      kept.push_back(name + " (newer, " + *version + ")");
    } else if (removeWithRetry(in, entry)) {
      removed.push_back(name + " (" + *version + ")");
    } else {
      kept.push_back(name + " (open right now)");
    }
  };
  for (const auto& known : knownFolders(context.exePath)) walkExes(known, kWalkDepth, visit);

  for (auto& text : cleanRecycleBin()) removed.push_back(std::move(text));
  for (auto& text : cleanShortcuts()) removed.push_back(std::move(text));
  removeWingetLeftovers();

  if (const std::string appData = base::getEnv("APPDATA"); !appData.empty()) {
    for (const char* name : {"Tessarune.exe", "tessarune.exe"}) {
      const std::string profile = base::joinPath(appData, name);
      if (base::isDir(profile) && !base::removeTree(profile))
        removed.push_back(std::string("%AppData%\\") + name + " (old browser data)");
    }
  }

  const std::string standard = base::joinPath(folder, kStandardName);
  if (!base::equalFold(base::baseName(running), kStandardName) && !base::pathExists(standard) &&
      MoveFileExW(base::utf16(running).c_str(), base::utf16(standard).c_str(), 0)) {
    result.renamed = kStandardName;
    if (context.renamed) context.renamed(standard);
  }

  if (!removed.empty()) core::logActivity("Removed old versions", base::join(removed, ", "));
  return result;
}

}  // namespace update
