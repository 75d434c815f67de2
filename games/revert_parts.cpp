#include "games/revert_parts.h"

#include "base/files.h"
#include "base/text.h"
#include "games/fortnite.h"
#include "games/minecraft.h"
#include "games/nvsettings.h"
#include "games/options.h"
#include "games/potato.h"
#include "games/roblox.h"
#include "games/user_file.h"
#include "system/backups.h"
#include "system/shared_values.h"

namespace games {

namespace {

constexpr const char* kGamePrefix = "game:";

bool isNvidiaKey(const std::string& key) {
  return key.starts_with("nv:") || key.starts_with("nvfn:");
}

// "game:<option>:<exe>", split into three parts at most: the exe path holds colons too.
std::string gameRowName(const std::string& key) {
  const size_t first = key.find(':');
  const size_t second = first == std::string::npos ? first : key.find(':', first + 1);
  if (second == std::string::npos) return "Game boost";
  const std::string option = key.substr(first + 1, second - first - 1);
  const std::string exe = base::lower(base::baseName(key.substr(second + 1)));
  const std::string label = option == "priority" ? "CPU priority"
                            : option == "gpu"    ? "GPU"
                            : option == "nofso"  ? "fullscreen"
                                                 : option;
  return "Game boost: " + exe + " (" + label + ")";
}

base::Error restoreGameOption(const std::string& key, const sys::TweakBackup& entry) {
  // "game:<option>:<exe>": the option's one value for that exe, and nothing else.
  const size_t start = std::string_view(kGamePrefix).size();
  const size_t split = key.find(':', start);
  std::vector<sys::RegChange> own;
  if (split != std::string::npos)
    if (auto change = optionChange(key.substr(split + 1), key.substr(start, split - start)))
      own.push_back(*change);
  if (base::Error e = sys::refuseForeign(entry, own)) return e;
  base::Error first;
  for (const sys::SavedValue& v : entry.Values)
    if (base::Error e = sys::restoreValue(v); e && !first) first = e;
  // Kept when something could not be put back, so that the next revert tries again.
  if (!first) sys::changeBackups([&](sys::BackupMap& store) { sys::removePutBack(store, key); });
  return first;
}

void previewOptions(base::revertPreview& p) {
  for (const auto& [key, entry] : sys::backupsSnapshot())
    if (key.starts_with(kGamePrefix)) ++p.gameOptions;
}

void putBackOptions(std::vector<base::result>& rows) {
  for (const auto& [key, entry] : sys::backupsSnapshot())
    if (key.starts_with(kGamePrefix))
      rows.push_back(base::resultOf(gameRowName(key), restoreGameOption(key, entry)));
}

void previewFiles(base::revertPreview& p) {
  p.fortnite = base::pathExists(fnBackupPath()) || isReadOnly(fnConfigPath());
  p.fortniteRunning = p.fortnite && fortniteRunning();
  const auto [roblox, minecraft] = potatoHasBackups();
  p.potato = (roblox ? 1 : 0) + (minecraft ? 1 : 0);
}

void putBackFiles(std::vector<base::result>& rows) {
  if (base::pathExists(fnBackupPath())) {
    rows.push_back(base::resultOf("Fortnite graphics settings", restoreFortnite()));
  } else if (isReadOnly(fnConfigPath())) {
    rows.push_back(base::resultOf("Unlock Fortnite settings file", lockFortnite(false)));
  }
  const auto [roblox, minecraft] = potatoHasBackups();
  if (roblox) rows.push_back(base::resultOf("Roblox graphics settings", restoreRoblox()));
  if (minecraft) rows.push_back(base::resultOf("Minecraft graphics settings", restoreMinecraft()));
}

bool hasNvidiaBackups() {
  for (const auto& [key, entry] : sys::backupsSnapshot())
    if (isNvidiaKey(key)) return true;
  return false;
}

void previewNvidia(base::revertPreview& p) {
  p.nvidia = hasNvidiaBackups();
}

void putBackNvidia(std::vector<base::result>& rows) {
  if (hasNvidiaBackups())
    rows.push_back(base::resultOf("NVIDIA graphics settings", nvRestoreAll().error));
}

}  // namespace

base::revertPart optionsRevertPart() {
  return {previewOptions, putBackOptions};
}

base::revertPart filesRevertPart() {
  return {previewFiles, putBackFiles};
}

base::revertPart nvidiaRevertPart() {
  return {previewNvidia, putBackNvidia};
}

}  // namespace games
