#include "games/roblox.h"

#include <windows.h>

#include <algorithm>

#include "base/files.h"
#include "base/handle.h"
#include "base/json.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "core/activity.h"
#include "core/datadir.h"
#include "core/state_access.h"
#include "games/user_file.h"

namespace games {

namespace {

constexpr const char* kNotInstalled =
    "Roblox isn't installed. Install it from roblox.com and open it once";

std::vector<std::string> subFolders(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  base::UniqueFind find(FindFirstFileW(base::utf16(base::joinPath(folder, "*")).c_str(), &found));
  if (!find) return names;
  do {
    const std::string name = base::utf8(found.cFileName);
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
      names.push_back(name);
  } while (FindNextFileW(find.get(), &found));
  std::sort(names.begin(), names.end());
  return names;
}

base::Json flagsFor(const std::string& level) {
  const bool clear = level == "clear";
  base::Json flags = base::Json::object();
  flags["DFFlagTextureQualityOverrideEnabled"] = true;
  flags["DFIntTextureQualityOverride"] = clear ? 1 : 0;
  flags["FIntDebugForceMSAASamples"] = 0;
  flags["FFlagDisablePostFx"] = true;
  flags["DFIntDebugFRMQualityLevelOverride"] = clear ? 4 : 1;
  flags["FIntFRMMaxGrassDistance"] = 0;
  flags["FIntFRMMinGrassDistance"] = 0;
  flags["FIntGrassMovementReducedMotionFactor"] = 0;
  return flags;
}

// An object's members sorted by name.
base::Json sortedObject(const std::map<std::string, base::Json>& members) {
  base::Json out = base::Json::object();
  for (const auto& [name, value] : members) out[name] = value;
  return out;
}

// The flag file's text with the flags set and every other member kept.
std::string withFlags(const std::optional<std::string>& text, const base::Json& flags) {
  std::map<std::string, base::Json> members;
  if (text) {
    auto decoded = base::decode(*text);
    if (decoded.ok() && decoded.value.is_object())
      for (auto it = decoded.value.begin(); it != decoded.value.end(); ++it)
        members[it.key()] = it.value();
  }
  for (auto it = flags.begin(); it != flags.end(); ++it) members[it.key()] = it.value();
  return base::encodeFile(sortedObject(members));
}

struct loadedBackup {
  robloxBackup map;
  base::Error error;  // the file exists but does not decode as a backup
};

loadedBackup readRobloxBackup() {
  loadedBackup out;
  auto text = core::readStateFile(robloxBackupPath());
  if (text.error) return out;
  auto decoded = base::decode(text.text);
  if (!decoded.ok() || !decoded.value.is_object()) {
    out.error = decoded.ok() ? base::Error("expected an object") : decoded.error;
    return out;
  }
  for (auto it = decoded.value.begin(); it != decoded.value.end(); ++it) {
    if (it.value().is_string())
      out.map[it.key()] = it.value().get<std::string>();
    else if (it.value().is_null())
      out.map[it.key()] = std::nullopt;
  }
  return out;
}

base::Error saveRobloxBackup(const robloxBackup& map) {
  base::Json json = base::Json::object();
  for (const auto& [path, text] : map) {
    if (text)
      json[path] = *text;
    else
      json[path] = nullptr;
  }
  return core::writeStateFile(robloxBackupPath(), base::encodeFile(json));
}

}  // namespace

std::string potatoDir() {
  const std::string dir = base::joinPath(core::dataDir(), "potato");
  base::makeDirs(dir);
  return dir;
}

std::vector<std::string> robloxFlagFiles() {
  std::vector<std::string> files;
  for (const char* variable : {"LOCALAPPDATA", "ProgramFiles(x86)", "ProgramFiles"}) {
    const std::string root = base::getEnv(variable);
    if (root.empty()) continue;
    const std::string versions = base::joinPath(root, "Roblox\\Versions");
    for (const std::string& name : subFolders(versions)) {
      const std::string folder = base::joinPath(versions, name);
      if (base::pathExists(base::joinPath(folder, "RobloxPlayerBeta.exe")))
        files.push_back(base::joinPath(folder, "ClientSettings\\ClientAppSettings.json"));
    }
  }
  return files;
}

std::string robloxBackupPath() {
  return base::joinPath(potatoDir(), "roblox.json");
}

robloxBackup loadRobloxBackup() {
  return readRobloxBackup().map;
}

base::Error applyRoblox(const std::string& level) {
  const std::vector<std::string> files = robloxFlagFiles();
  if (files.empty()) return base::Error(kNotInstalled);
  loadedBackup backup = readRobloxBackup();
  // A backup that no longer decodes is the only record of the original flags: it is kept
  // aside rather than written over.
  if (backup.error) base::keepAside(robloxBackupPath());

  std::vector<std::optional<std::string>> texts;
  bool added = false;
  for (const std::string& file : files) {
    auto read = base::readFile(file);
    texts.push_back(read.ok() ? std::optional<std::string>(std::move(read.value)) : std::nullopt);
    if (!backup.map.count(file)) {
      backup.map[file] = texts.back();
      added = true;
    }
  }
  // The originals are saved before any flag file is touched, so a failure here changes
  // nothing.
  if (added || !base::pathExists(robloxBackupPath()))
    if (base::Error e = saveRobloxBackup(backup.map))
      return base::Error("couldn't back up Roblox's settings, so nothing was changed: " +
                         e.message());

  const base::Json flags = flagsFor(level);
  base::Error first;
  for (size_t i = 0; i < files.size(); ++i) {
    base::makeDirs(base::dirOf(files[i]));
    base::Error e = replaceUserFile(files[i], withFlags(texts[i], flags));
    if (e && !first) first = e;
  }
  core::logActivity("Potato graphics", "Applied to Roblox");
  return first;
}

base::Error restoreRoblox() {
  if (!base::pathExists(robloxBackupPath())) return {};
  loadedBackup backup = readRobloxBackup();
  if (backup.error) return base::Error("couldn't read Roblox's backup: " + backup.error.message());
  base::Error first;
  for (const auto& [path, text] : backup.map) {
    base::Error e;
    if (!text) {
      // A file that is already gone needs nothing.
      if (!DeleteFileW(base::utf16(path).c_str()) && base::pathExists(path)) e = base::lastError();
    } else if (base::isDir(base::dirOf(path))) {
      // A version folder that Roblox has removed since is left gone.
      e = replaceUserFile(path, *text);
    }
    if (e && !first) first = e;
  }
  if (first) return first;
  DeleteFileW(base::utf16(robloxBackupPath()).c_str());
  core::logActivity("Potato graphics", "Restored Roblox's original settings");
  return {};
}

}  // namespace games
