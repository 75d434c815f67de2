#include "games/roblox.h"

#include <windows.h>

#include <algorithm>

#include "base/files.h"
#include "base/handle.h"
#include "base/json.h"
#include "base/tree.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "core/activity.h"
#include "core/datadir.h"
#include "core/state_access.h"
#include "games/user_file.h"
#include "base/base64.h"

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
  base::Error unreadable;  // the file exists but could not be read
  base::Error error;       // it was read but does not decode as a backup
};

// An original is kept exactly: as text when it is UTF-8, otherwise as its bytes in Base64
// ({"base64": "…"}), since a JSON text cannot carry other bytes unchanged.
base::Json storedText(const std::string& bytes) {
  if (base::utf16Strict(bytes)) return bytes;
  base::Json bytesOnly = base::Json::object();
  bytesOnly["base64"] = base::base64Encode(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  return bytesOnly;
}

std::optional<std::string> textOf(const base::Json& stored) {
  if (stored.is_string()) return stored.get<std::string>();
  if (!stored.is_object() || !stored.contains("base64") || !stored["base64"].is_string())
    return std::nullopt;
  auto bytes = base::base64Decode(stored["base64"].get<std::string>());
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

loadedBackup readRobloxBackup() {
  loadedBackup out;
  core::stateText text = core::readStateFile(robloxBackupPath());
  if (text.missing) return out;
  if (text.error) {
    out.unreadable = base::Error("couldn't read Roblox's backup: " + text.error.message());
    return out;
  }
  auto decoded = base::decode(text.text);
  if (!decoded.ok() || !decoded.value.is_object()) {
    out.error = decoded.ok() ? base::Error("expected an object") : decoded.error;
    return out;
  }
  for (auto it = decoded.value.begin(); it != decoded.value.end(); ++it) {
    if (it.value().is_null()) {
      out.map[it.key()] = std::nullopt;
    } else if (std::optional<std::string> original = textOf(it.value())) {
      out.map[it.key()] = std::move(original);
    } else {
      out.error = base::Error("an original of " + it.key() + " is not readable");
      return out;
    }
  }
  return out;
}

base::Error saveRobloxBackup(const robloxBackup& map) {
  base::Json json = base::Json::object();
  for (const auto& [path, text] : map) {
    if (text)
      json[path] = storedText(*text);
    else
      json[path] = nullptr;
  }
  return core::writeStateFile(robloxBackupPath(), base::encodeFile(json));
}

// The backup as it now stands: saved, or removed once it records nothing.
void keepBackup(const robloxBackup& map) {
  if (map.empty())
    DeleteFileW(base::utf16(robloxBackupPath()).c_str());
  else
    saveRobloxBackup(map);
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
  // A backup that exists but cannot be read still holds the originals: nothing is written
  // until it can be.
  if (backup.unreadable) return backup.unreadable;
  // A backup that no longer decodes is the only record of the original flags: it is kept
  // aside rather than written over.
  if (backup.error) base::keepAside(robloxBackupPath());

  struct flagFile {
    std::string path;
    std::optional<std::string> text;
    bool fresh = false;  // its original was recorded by this apply
  };
  std::vector<flagFile> targets;
  base::Error first;
  for (const std::string& file : files) {
    // Only a file that is not there counts as absent: one that cannot be read, or a link
    // in its place, is left exactly as it is.
    auto read = base::readFileItself(file);
    if (!read.ok()) {
      if (!first) first = read.error;
      continue;
    }
    flagFile target{file, std::nullopt, false};
    if (!read.value.missing) target.text = std::move(read.value.data);
    if (!backup.map.count(file)) {
      backup.map[file] = target.text;
      target.fresh = true;
    }
    targets.push_back(std::move(target));
  }
  if (targets.empty()) return first;
  // The originals are saved before any flag file is touched, so a failure here changes
  // nothing.
  const bool fresh =
      std::any_of(targets.begin(), targets.end(), [](const flagFile& t) { return t.fresh; });
  if (fresh || !base::pathExists(robloxBackupPath()))
    if (base::Error e = saveRobloxBackup(backup.map))
      return base::Error("couldn't back up Roblox's settings, so nothing was changed: " +
                         e.message());

  const base::Json flags = flagsFor(level);
  bool dropped = false;
  size_t written = 0;
  for (const flagFile& target : targets) {
    base::makeDirs(base::dirOf(target.path));
    base::Error e = base::writeFileAtomic(target.path, withFlags(target.text, flags), kUserFile);
    if (!e) {
      ++written;
      continue;
    }
    if (!first) first = e;
    // A file that was never changed has nothing to restore.
    if (target.fresh) {
      backup.map.erase(target.path);
      dropped = true;
    }
  }
  if (dropped) keepBackup(backup.map);
  if (written) core::logActivity("Potato graphics", "Applied to Roblox");
  return first;
}

base::Error restoreRoblox() {
  if (!base::pathExists(robloxBackupPath())) return {};
  loadedBackup backup = readRobloxBackup();
  if (backup.unreadable) return backup.unreadable;
  if (backup.error) return base::Error("couldn't read Roblox's backup: " + backup.error.message());
  base::Error first;
  for (const auto& [path, text] : backup.map) {
    base::Error e;
    if (!text) {
      // A file that is already gone needs nothing; the delete never goes through a link.
      e = base::removeFile(path);
    } else if (base::isDir(base::dirOf(path))) {
      // A version folder that Roblox has removed since is left gone.
      e = base::writeFileAtomic(path, *text, kUserFile);
    }
    if (e && !first) first = e;
  }
  if (first) return first;
  DeleteFileW(base::utf16(robloxBackupPath()).c_str());
  core::logActivity("Potato graphics", "Restored Roblox's original settings");
  return {};
}

}  // namespace games
