#include "games/options.h"

#include "base/files.h"
#include "base/text.h"
#include "core/activity.h"
#include "games/option_rules.h"
#include "system/backups.h"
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

std::optional<sys::RegChange> optionChange(const std::string& exe, const std::string& option) {
  if (option == "priority") return sys::dw("HKLM", perfOptionsPath(exe), "CpuPriorityClass", 3);
  if (option == "gpu") return sys::sz("HKCU", kGpuPrefs, exe, "GpuPreference=2;");
  if (option == "nofso") return sys::sz("HKCU", kLayers, exe, "~ DISABLEDXMAXIMIZEDWINDOWEDMODE");
  return std::nullopt;
}

std::string optionBackupKey(const std::string& exe, const std::string& option) {
  return "game:" + option + ":" + base::lower(exe);
}

optionStates readOptions(const std::string& exe) {
  optionStates states;
  const auto priority = sys::readValue("HKLM", perfOptionsPath(exe), "CpuPriorityClass");
  states.priority = priority.Existed && priority.Type == sys::kRegDword && priority.DW == 3;
  states.gpu = sys::textOf(sys::readValue("HKCU", kGpuPrefs, exe)).find("GpuPreference=2") !=
               std::string::npos;
  std::string layers = sys::textOf(sys::readValue("HKCU", kLayers, exe));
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

base::Error priorityOn(const std::string& exe, const sys::RegChange& change) {
  const std::string key = priorityRecordKey(exe);
  std::optional<sys::SavedValue> before;
  if (!sys::hasBackup(key)) {
    auto read = sys::readSaved(change.Root, change.Path, change.Name);
    if (read.error) return read.error;
    before = std::move(read.value);
  }
  base::Error saved = sys::changeBackups([&](sys::BackupMap& store) {
    sys::TweakBackup& record = store[key];
    if (before && record.Values.empty()) record.Values.push_back(*before);
    record.Extra[base::lower(exe)] = "on";
  });
  if (saved) return base::Error("couldn't save backup, nothing changed: " + saved.message());
  return sys::writeChange(change);
}

void forget(const std::string& key) {
  sys::changeBackups([&](sys::BackupMap& store) { store.erase(key); });
}

base::Error restoreAndForget(const std::string& key, const sys::TweakBackup& record) {
  base::Error first;
  for (const sys::SavedValue& v : record.Values)
    if (base::Error e = sys::restoreValue(v); e && !first) first = e;
  if (!first) forget(key);
  return first;
}

base::Error priorityOff(const std::string& exe, const sys::RegChange& change) {
  // A record kept per path by an earlier version of the program.
  const std::string legacyKey = optionBackupKey(exe, "priority");
  if (auto legacy = sys::findBackup(legacyKey))
    if (base::Error e = restoreAndForget(legacyKey, *legacy)) return e;
  const std::string key = priorityRecordKey(exe);
  std::optional<sys::TweakBackup> record = sys::findBackup(key);
  if (!record) {
    sys::restoreValue({change.Root, change.Path, change.Name, false, 0, 0, "", {}});
    return {};
  }
  record->Extra.erase(base::lower(exe));
  if (!record->Extra.empty()) {
    sys::changeBackups([&](sys::BackupMap& store) { store[key].Extra = record->Extra; });
    return {};
  }
  return restoreAndForget(key, *record);
}

// Fullscreen optimisations: only the program's own flag is added to the game's compatibility
// flags and taken out again, so flags the user set stay as they are.
sys::RegChange noFsoChange(const sys::RegChange& change) {
  sys::RegChange merged = change;
  const sys::SavedValue now = sys::readValue(change.Root, change.Path, change.Name);
  merged.SZ = withNoFsoFlag(sys::textOf(now));
  return merged;
}

base::Error noFsoOff(const std::string& key, const sys::RegChange& change) {
  const std::optional<sys::TweakBackup> record = sys::findBackup(key);
  auto now = sys::readSaved(change.Root, change.Path, change.Name);
  if (now.error) return now.error;
  const std::string text = sys::textOf(now.value);
  if (record && record->Values.size() == 1) {
    const std::string before = sys::textOf(record->Values[0]);
    // Untouched since the switch-on: the value goes back exactly as it was.
    if (now.value.Existed && text == withNoFsoFlag(before)) return restoreAndForget(key, *record);
    // The flag was the user's own before the switch-on.
    if (hasNoFsoFlag(before)) {
      forget(key);
      return {};
    }
  }
  if (hasNoFsoFlag(text)) {
    sys::SavedValue next = now.value;
    next.SZ = withoutNoFsoFlag(text);
    next.Existed = !next.SZ.empty();
    if (base::Error e = sys::restoreValue(next)) return e;
  }
  if (record) forget(key);
  return {};
}

base::Error switchOption(const std::string& exe, const std::string& option,
                         const sys::RegChange& change, bool on) {
  if (option == "priority") return on ? priorityOn(exe, change) : priorityOff(exe, change);
  const std::string key = optionBackupKey(exe, option);
  if (!on && option == "nofso") return noFsoOff(key, change);
  // The option is a one-value tweak of its own under the per-game key: the engine keeps the
  // value from before the first switch-on and never overwrites it.
  tweaks::Tweak tweak;
  tweak.ID = key;
  tweak.Changes = [&] {
    return std::vector<sys::RegChange>{option == "nofso" ? noFsoChange(change) : change};
  };
  if (on) return tweak.Apply();
  if (sys::hasBackup(key)) return tweak.Undo();
  sys::restoreValue({change.Root, change.Path, change.Name, false, 0, 0, "", {}});
  return {};
}

}  // namespace

bool optionBackedUp(const std::string& exe, const std::string& option) {
  if (sys::hasBackup(optionBackupKey(exe, option))) return true;
  if (option != "priority") return false;
  const auto record = sys::findBackup(priorityRecordKey(exe));
  return record && record->Extra.contains(base::lower(exe));
}

base::Error setGameOption(const std::string& exe, const std::string& option, bool on) {
  if (on && !exeExists(exe)) return base::Error("that game isn't at this location anymore");
  const std::optional<sys::RegChange> change = optionChange(exe, option);
  if (!change) return base::Error("unknown option");
  if (base::Error e = switchOption(exe, option, *change, on)) return e;
  const std::string file = base::baseName(exe);
  core::logActivity("Game boost", base::strf("%s: turned %s %s", file.c_str(), on ? "on" : "off",
                                             option.c_str()));
  return {};
}

}  // namespace games
