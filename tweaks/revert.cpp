#include "tweaks/revert.h"

#include "base/files.h"
#include "base/text.h"
#include "boost/timer.h"
#include "core/activity.h"
#include "games/fortnite.h"
#include "games/minecraft.h"
#include "games/nvsettings.h"
#include "games/options.h"
#include "games/potato.h"
#include "games/roblox.h"
#include "games/user_file.h"
#include "net/dns.h"
#include "tweaks/shared_values.h"
#include "tweaks/tweak_list.h"
#include "tweaks/view.h"

namespace tweaks {

namespace {

constexpr const char* kGamePrefix = "game:";
constexpr const char* kStillOn =
    "still on: Windows or another program keeps this setting. Restart and revert again";

bool isNvidiaKey(const std::string& key) {
  return key.starts_with("nv:") || key.starts_with("nvfn:");
}

// On, of our doing, and switchable here: what a reset to Windows' defaults is for.
bool onByUs(const Tweak& t) {
  return t.Available() && !stockOn(t.ID) && t.IsOn();
}

std::string defaultRow(const Tweak& t) {
  return t.Name + " (reset to Windows default)";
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

base::Error restoreGameOption(const std::string& key, const TweakBackup& entry) {
  // "game:<option>:<exe>": the option's one value for that exe, and nothing else.
  const size_t start = std::string_view(kGamePrefix).size();
  const size_t split = key.find(':', start);
  std::vector<RegChange> own;
  if (split != std::string::npos)
    if (auto change = games::optionChange(key.substr(split + 1), key.substr(start, split - start)))
      own.push_back(*change);
  if (base::Error e = refuseForeign(entry, own)) return e;
  base::Error first;
  for (const SavedValue& v : entry.Values)
    if (base::Error e = restoreValue(v); e && !first) first = e;
  // Kept when something could not be put back, so that the next revert tries again.
  if (!first) changeBackups([&](BackupMap& store) { removePutBack(store, key); });
  return first;
}

void revertTweaks(std::vector<base::result>& rows) {
  for (const Tweak& t : tweakList()) {
    if (hasBackup(t.ID)) {
      rows.push_back(base::resultOf(t.Name, t.Undo()));
    } else if (onByUs(t)) {
      rows.push_back(base::resultOf(defaultRow(t), t.Undo()));
    }
  }
  // Only tweaks without a saved state: one whose restore failed above keeps its backup, the
  // only record of the user's own values, and its row already tells why it is still on.
  for (const Tweak& t : tweakList()) {
    if (hasBackup(t.ID) || !onByUs(t)) continue;
    base::Error e = t.Undo();
    if (!e && t.IsOn()) e = base::Error(kStillOn);
    rows.push_back(base::resultOf(defaultRow(t), e));
  }
}

void revertGameOptions(std::vector<base::result>& rows) {
  for (const auto& [key, entry] : backupsSnapshot())
    if (key.starts_with(kGamePrefix))
      rows.push_back(base::resultOf(gameRowName(key), restoreGameOption(key, entry)));
}

void revertGames(std::vector<base::result>& rows) {
  if (base::pathExists(games::fnBackupPath())) {
    rows.push_back(base::resultOf("Fortnite graphics settings", games::restoreFortnite()));
  } else if (games::isReadOnly(games::fnConfigPath())) {
    rows.push_back(base::resultOf("Unlock Fortnite settings file", games::lockFortnite(false)));
  }
  const auto [roblox, minecraft] = games::potatoHasBackups();
  if (roblox) rows.push_back(base::resultOf("Roblox graphics settings", games::restoreRoblox()));
  if (minecraft)
    rows.push_back(base::resultOf("Minecraft graphics settings", games::restoreMinecraft()));
}

bool hasNvidiaBackups() {
  for (const auto& [key, entry] : backupsSnapshot())
    if (isNvidiaKey(key)) return true;
  return false;
}

}  // namespace

bool stockOn(const std::string& id) {
  return id == "gamemode" || id == "pointerspeed" || id == "boostmode";
}

revertPreview previewRevert() {
  revertPreview p;
  // The same status questions as the tweak list, asked at the same time.
  for (const tweakView& v : toViews(tweakList())) {
    if (v.backed) {
      ++p.tweaks;
    } else if (v.available && v.on && !stockOn(v.id)) {
      ++p.unsaved;
    }
  }
  for (const auto& [key, entry] : backupsSnapshot()) {
    if (key.starts_with(kGamePrefix)) ++p.gameOptions;
    if (isNvidiaKey(key)) p.nvidia = true;
  }
  p.dns = hasBackup(net::kDnsBackupKey);
  p.fortnite = base::pathExists(games::fnBackupPath()) || games::isReadOnly(games::fnConfigPath());
  p.fortniteRunning = p.fortnite && games::fortniteRunning();
  p.timer = boost::timerRequested();
  const auto [roblox, minecraft] = games::potatoHasBackups();
  p.potato = (roblox ? 1 : 0) + (minecraft ? 1 : 0);
  p.total = p.tweaks + p.gameOptions + p.unsaved + p.potato + (p.dns ? 1 : 0) +
            (p.fortnite ? 1 : 0) + (p.timer ? 1 : 0) + (p.nvidia ? 1 : 0);
  return p;
}

std::vector<base::result> revertEverything() {
  std::vector<base::result> rows;
  // Records of one value made at different times all go back to the first one's state.
  const BackupMap before = backupsSnapshot();
  BackupMap settled = before;
  settleSharedValues(settled);
  if (settled != before) changeBackups([&](BackupMap& store) { store = settled; });
  revertTweaks(rows);
  revertGameOptions(rows);
  saveBackups();  // a failed save is not reported: every item below still runs
  if (hasBackup(net::kDnsBackupKey))
    rows.push_back(base::resultOf("DNS", net::setDNS("original", net::dnsProviders())));
  revertGames(rows);
  if (hasNvidiaBackups())
    rows.push_back(base::resultOf("NVIDIA graphics settings", games::nvRestoreAll().error));
  if (boost::timerRequested())
    rows.push_back(base::resultOf("0.5 ms timer resolution", boost::setTimerRes(false).error));
  int ok = 0;
  for (const base::result& r : rows) ok += r.ok ? 1 : 0;
  core::logActivity("Reverted everything",
                    base::strf("%d of %zu changes restored", ok, rows.size()));
  return rows;
}

}  // namespace tweaks
