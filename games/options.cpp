#include "games/options.h"

#include "base/files.h"
#include "base/text.h"
#include "core/activity.h"
#include "games/option_rules.h"
#include "tweaks/backups.h"
#include "tweaks/tweak.h"

namespace games {

namespace {

constexpr const char* kPerfOptions =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\";
constexpr const char* kGpuPrefs = "Software\\Microsoft\\DirectX\\UserGpuPreferences";
constexpr const char* kLayers =
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";

std::string perfOptionsPath(const std::string& exe) {
  return kPerfOptions + base::baseName(exe) + "\\PerfOptions";
}

// The exe is still there as a file: a folder of the same name is not a game.
bool exeExists(const std::string& exe) {
  return base::pathExists(exe) && !base::isDir(exe);
}

}  // namespace

std::optional<tweaks::RegChange> optionChange(const std::string& exe, const std::string& option) {
  if (option == "priority") return tweaks::dw("HKLM", perfOptionsPath(exe), "CpuPriorityClass", 3);
  if (option == "gpu") return tweaks::sz("HKCU", kGpuPrefs, exe, "GpuPreference=2;");
  if (option == "nofso")
    return tweaks::sz("HKCU", kLayers, exe, "~ DISABLEDXMAXIMIZEDWINDOWEDMODE");
  return std::nullopt;
}

std::string optionBackupKey(const std::string& exe, const std::string& option) {
  return "game:" + option + ":" + base::lower(exe);
}

optionStates readOptions(const std::string& exe) {
  optionStates states;
  const auto priority = tweaks::readValue("HKLM", perfOptionsPath(exe), "CpuPriorityClass");
  states.priority = priority.Existed && priority.Type == tweaks::kRegDword && priority.DW == 3;
  states.gpu = tweaks::textOf(tweaks::readValue("HKCU", kGpuPrefs, exe)).find("GpuPreference=2") !=
               std::string::npos;
  std::string layers = tweaks::textOf(tweaks::readValue("HKCU", kLayers, exe));
  for (char& c : layers)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  states.noFso = layers.find("DISABLEDXMAXIMIZEDWINDOWEDMODE") != std::string::npos;
  return states;
}

namespace {

// CPU priority lives in one value per exe file name, so games whose exes share a name share it.
// Its before-state is one record for that value, listing the games (lower-cased paths) that
// switched it on; the user's own value goes back when the last of them switches it off.
std::string priorityRecordKey(const std::string& exe) {
  return "game:priority:" + base::lower(base::baseName(exe));
}

base::Error priorityOn(const std::string& exe, const tweaks::RegChange& change) {
  const std::string key = priorityRecordKey(exe);
  std::optional<tweaks::SavedValue> before;
  if (!tweaks::hasBackup(key)) {
    auto read = tweaks::readSaved(change.Root, change.Path, change.Name);
    if (read.error) return read.error;
    before = std::move(read.value);
  }
  base::Error saved = tweaks::changeBackups([&](tweaks::BackupMap& store) {
    tweaks::TweakBackup& record = store[key];
    if (before && record.Values.empty()) record.Values.push_back(*before);
    record.Extra[base::lower(exe)] = "on";
  });
  if (saved) return base::Error("couldn't save backup, nothing changed: " + saved.message());
  return tweaks::writeChange(change);
}

void forget(const std::string& key) {
  tweaks::changeBackups([&](tweaks::BackupMap& store) { store.erase(key); });
}

base::Error restoreAndForget(const std::string& key, const tweaks::TweakBackup& record) {
  base::Error first;
  for (const tweaks::SavedValue& v : record.Values)
    if (base::Error e = tweaks::restoreValue(v); e && !first) first = e;
  if (!first) forget(key);
  return first;
}

base::Error priorityOff(const std::string& exe, const tweaks::RegChange& change) {
  // A record kept per path by an earlier version of the program.
  const std::string legacyKey = optionBackupKey(exe, "priority");
  if (auto legacy = tweaks::findBackup(legacyKey))
    if (base::Error e = restoreAndForget(legacyKey, *legacy)) return e;
  const std::string key = priorityRecordKey(exe);
  std::optional<tweaks::TweakBackup> record = tweaks::findBackup(key);
  if (!record) {
    tweaks::restoreValue({change.Root, change.Path, change.Name, false, 0, 0, "", {}});
    return {};
  }
  record->Extra.erase(base::lower(exe));
  if (!record->Extra.empty()) {
    tweaks::changeBackups([&](tweaks::BackupMap& store) { store[key].Extra = record->Extra; });
    return {};
  }
  return restoreAndForget(key, *record);
}

// Fullscreen optimisations: only the program's own flag is added to the game's compatibility
// flags and taken out again, so flags the user set stay as they are.
tweaks::RegChange noFsoChange(const tweaks::RegChange& change) {
  tweaks::RegChange merged = change;
  const tweaks::SavedValue now = tweaks::readValue(change.Root, change.Path, change.Name);
  merged.SZ = withNoFsoFlag(tweaks::textOf(now));
  return merged;
}

base::Error noFsoOff(const std::string& key, const tweaks::RegChange& change) {
  const std::optional<tweaks::TweakBackup> record = tweaks::findBackup(key);
  auto now = tweaks::readSaved(change.Root, change.Path, change.Name);
  if (now.error) return now.error;
  const std::string text = tweaks::textOf(now.value);
  if (record && record->Values.size() == 1) {
    const std::string before = tweaks::textOf(record->Values[0]);
    // Untouched since the switch-on: the value goes back exactly as it was.
    if (now.value.Existed && text == withNoFsoFlag(before)) return restoreAndForget(key, *record);
    // The flag was the user's own before the switch-on.
    if (hasNoFsoFlag(before)) {
      forget(key);
      return {};
    }
  }
  if (hasNoFsoFlag(text)) {
    tweaks::SavedValue next = now.value;
    next.SZ = withoutNoFsoFlag(text);
    next.Existed = !next.SZ.empty();
    if (base::Error e = tweaks::restoreValue(next)) return e;
  }
  if (record) forget(key);
  return {};
}

base::Error switchOption(const std::string& exe, const std::string& option,
                         const tweaks::RegChange& change, bool on) {
  if (option == "priority") return on ? priorityOn(exe, change) : priorityOff(exe, change);
  const std::string key = optionBackupKey(exe, option);
  if (!on && option == "nofso") return noFsoOff(key, change);
  // The option is a one-value tweak of its own under the per-game key: the engine keeps the
  // value from before the first switch-on and never overwrites it.
  tweaks::Tweak tweak;
  tweak.ID = key;
  tweak.Changes = [&] {
    return std::vector<tweaks::RegChange>{option == "nofso" ? noFsoChange(change) : change};
  };
  if (on) return tweak.Apply();
  if (tweaks::hasBackup(key)) return tweak.Undo();
  tweaks::restoreValue({change.Root, change.Path, change.Name, false, 0, 0, "", {}});
  return {};
}

}  // namespace

bool optionBackedUp(const std::string& exe, const std::string& option) {
  if (tweaks::hasBackup(optionBackupKey(exe, option))) return true;
  if (option != "priority") return false;
  const auto record = tweaks::findBackup(priorityRecordKey(exe));
  return record && record->Extra.contains(base::lower(exe));
}

base::Error setGameOption(const std::string& exe, const std::string& option, bool on) {
  if (on && !exeExists(exe)) return base::Error("that game isn't at this location anymore");
  const std::optional<tweaks::RegChange> change = optionChange(exe, option);
  if (!change) return base::Error("unknown option");
  if (base::Error e = switchOption(exe, option, *change, on)) return e;
  const std::string file = base::baseName(exe);
  core::logActivity("Game boost", base::strf("%s: turned %s %s", file.c_str(), on ? "on" : "off",
                                             option.c_str()));
  return {};
}

}  // namespace games
