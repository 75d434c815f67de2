#include "maint/junk.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <optional>
#include <set>

#include "base/files.h"
#include "base/folders.h"
#include "base/tree.h"
#include "base/text.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "maint/junk_rules.h"
#include "system/tools.h"

namespace maint {

namespace {

std::string profileFolder() {
  auto known = base::knownFolder(FOLDERID_Profile);
  return known.ok() ? known.value : std::string();
}

// Folders no target may cover: GetTempPath falls back to the profile and then to the Windows
// folder when TMP and TEMP are unset, and a variable may name anything.
std::vector<std::string> keptFolders() {
  return {base::windowsFolder(), base::systemFolder(), profileFolder(),
          base::getEnv("USERPROFILE")};
}

// The known user and system folders and every folder above each of them, by identity.
std::vector<base::FileIdentity> keptIdentities() {
  std::vector<std::string> folders = keptFolders();
  for (const KNOWNFOLDERID* id :
       {&FOLDERID_UserProfiles, &FOLDERID_Public, &FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86,
        &FOLDERID_ProgramData, &FOLDERID_LocalAppData, &FOLDERID_RoamingAppData, &FOLDERID_Desktop,
        &FOLDERID_Documents, &FOLDERID_Downloads, &FOLDERID_Pictures, &FOLDERID_Music,
        &FOLDERID_Videos})
    if (auto known = base::knownFolder(*id); known.ok()) folders.push_back(known.value);
  // The known folders share most of their parents; each folder's identity is read once, since
  // every read asks the volume for its serial number.
  std::set<std::string> seen;
  std::vector<base::FileIdentity> kept;
  for (std::string folder : folders) {
    while (!folder.empty() && seen.insert(base::lower(folder)).second) {
      if (auto id = base::fileIdentity(folder); id.ok()) kept.push_back(id.value);
      const std::string up = base::dirOf(folder);
      if (up == folder || up == ".") break;
      folder = up;
    }
  }
  return kept;
}

// The user's temp folder as the system reports it, with the reason it is not emptied, if any.
cleanTarget userTemp() {
  cleanTarget t{"usertemp", "Your temp files", "Leftovers from installers and apps", "", 0, ""};
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH) return t;
  std::string path = base::utf8(std::wstring_view(buffer, n));
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  path = targetFolder(path, "");
  if (path.empty()) return t;
  const auto folder = base::fileIdentity(path);
  if (!folder.ok()) {
    t.error = "couldn't read your temp folder: " + folder.error.message();
    return t;
  }
  std::optional<base::FileIdentity> defaultTemp;
  if (const std::string profile = profileFolder(); !profile.empty())
    if (auto id = base::fileIdentity(base::joinPath(profile, "AppData\\Local\\Temp")); id.ok())
      defaultTemp = id.value;
  t.error = tempRefusal(path, folder.value, defaultTemp, keptIdentities());
  if (t.error.empty()) t.path = path;
  return t;
}

void runNet(const char* verb, const char* service) {
  sys::runTool("net", {verb, service}, sys::Output::discard);
}

}  // namespace

std::vector<cleanTarget> cleanTargets() {
  // What is emptied as administrator comes from the system; the user's own caches stay where
  // the user's profile has them.
  const std::string systemRoot = base::windowsFolder();
  const std::string local = base::getEnv("LOCALAPPDATA");
  const auto knownProgramData = base::knownFolder(FOLDERID_ProgramData);
  const std::string programData = knownProgramData.ok() ? knownProgramData.value : "";
  const std::string shaders = "Rebuilds the next time you launch a game";
  std::vector<cleanTarget> targets = {
      userTemp(),
      {"wintemp",
       "Windows temp files",
       "System-wide temporary files",
       targetFolder(systemRoot, "Temp"),
       0,
       {}},
      {"d3d", "DirectX shader cache", shaders, targetFolder(local, "D3DSCache"), 0, {}},
      {"nvdx", "NVIDIA DirectX cache", shaders, targetFolder(local, "NVIDIA\\DXCache"), 0, {}},
      {"nvgl", "NVIDIA OpenGL cache", shaders, targetFolder(local, "NVIDIA\\GLCache"), 0, {}},
      {"amd", "AMD shader cache", shaders, targetFolder(local, "AMD\\DxCache"), 0, {}},
      {"wer",
       "Error reports",
       "Crash reports Windows has already sent or queued",
       targetFolder(programData, "Microsoft\\Windows\\WER"),
       0,
       {}},
      {"wu",
       "Windows Update downloads",
       "Installer files for updates that are already installed",
       targetFolder(systemRoot, "SoftwareDistribution\\Download"),
       0,
       {}},
  };
  const std::vector<std::string> kept = keptFolders();
  for (auto& t : targets)
    if (t.id != "usertemp") t.path = unlessCovering(t.path, kept);
  return targets;
}

int64_t dirSize(const std::string& path) {
  return path.empty() ? 0 : base::treeSize(path);
}

int64_t emptyDir(const std::string& path) {
  if (path.size() < 4) return 0;
  // A target that is itself a link would be emptied wherever the link points: the walk refuses
  // to hold one, and measures nothing through it either.
  auto folder = base::HeldFolder::open(path);
  if (!folder.ok()) return 0;
  const int64_t before = dirSize(path);
  // Files in use and whatever may not be deleted stay; the rest goes.
  base::emptyTree(path);
  const int64_t after = dirSize(path);
  return before > after ? before - after : 0;
}

int64_t recycleBinSize() {
  SHQUERYRBINFO info{};
  info.cbSize = sizeof(info);
  if (SHQueryRecycleBinW(nullptr, &info) != S_OK) return 0;
  return info.i64Size;
}

std::vector<cleanTarget> scanJunk() {
  std::vector<cleanTarget> targets = cleanTargets();
  for (auto& t : targets) t.bytes = dirSize(t.path);
  targets.push_back({"recycle",
                     "Recycle Bin",
                     "Everything you've deleted - this can't be undone",
                     "",
                     recycleBinSize(),
                     {}});
  return targets;
}

std::map<std::string, int64_t> cleanJunk(const std::vector<std::string>& ids) {
  const std::set<std::string> selected(ids.begin(), ids.end());
  std::map<std::string, int64_t> freed;
  for (const auto& t : cleanTargets()) {
    if (!selected.count(t.id)) continue;
    const bool updates = t.id == "wu";
    // Windows Update and its transfer service hold their downloads open while they run.
    if (updates) {
      runNet("stop", "wuauserv");
      runNet("stop", "bits");
    }
    freed[t.id] = emptyDir(t.path);
    if (updates) {
      runNet("start", "bits");
      runNet("start", "wuauserv");
    }
  }
  if (selected.count("recycle")) {
    const int64_t before = recycleBinSize();
    SHEmptyRecycleBinW(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND);
    freed["recycle"] = before - recycleBinSize();
  }
  return freed;
}

}  // namespace maint
