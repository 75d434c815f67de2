#include "tweaks/tweak.h"

#include <set>

#include "base/text.h"
#include "tweaks/defaults.h"
#include "system/shared_values.h"
#include "tweaks/windowed_opt.h"

namespace tweaks {

namespace {

std::string location(const std::string& root, const std::string& path, const std::string& name) {
  return root + "\\" + path + "\\" + name;
}

void keepFirst(base::Error& first, base::Error e) {
  if (e && !first) first = std::move(e);
}

}  // namespace

std::vector<RegChange> Tweak::currentChanges() const {
  return Changes ? Changes() : std::vector<RegChange>{};
}

base::Error Tweak::Apply() const {
  if (ApplyFn) return ApplyFn();
  const std::vector<RegChange> changes = currentChanges();
  if (changes.empty()) return base::Error("nothing to change on this PC");

  // Every value is read before anything is stored or written: one that cannot be read exactly
  // stops the tweak, since recording it as absent would delete it on Undo.
  std::set<std::string> known;
  if (auto entry = findBackup(ID))
    for (const SavedValue& v : entry->Values) known.insert(location(v.Root, v.Path, v.Name));
  std::vector<SavedValue> fresh;
  for (const RegChange& c : changes) {
    if (!known.insert(location(c.Root, c.Path, c.Name)).second) continue;
    auto read = readSaved(c.Root, c.Path, c.Name);
    if (read.error) return read.error;
    fresh.push_back(std::move(read.value));
  }
  base::Error saved = changeBackups([&](BackupMap& store) {
    std::vector<SavedValue>& values = store[ID].Values;
    values.insert(values.end(), fresh.begin(), fresh.end());
  });
  if (saved) return base::Error("couldn't save backup, nothing changed: " + saved.message());

  base::Error first;
  for (const RegChange& c : changes) keepFirst(first, writeChange(c));
  if (After) After();
  return first;
}

base::Error Tweak::Undo() const {
  std::optional<TweakBackup> entry = findBackup(ID);
  if (UndoFn) {
    if (base::Error e = UndoFn(entry)) return e;
    changeBackups([&](BackupMap& store) { removePutBack(store, ID); });
    return {};
  }
  if (!entry) return resetToDefaults();
  if (base::Error e = refuseForeign(*entry, currentChanges())) return e;

  base::Error first;
  for (const SavedValue& v : entry->Values) keepFirst(first, restoreSaved(v));
  if (!first) changeBackups([&](BackupMap& store) { removePutBack(store, ID); });
  if (After) After();
  return first;
}

bool Tweak::IsOn() const {
  const TweakStatus status = Status();
  return status.on && !status.error;
}

TweakStatus Tweak::Status() const {
  if (StatusFn) return StatusFn();
  const std::vector<RegChange> changes = currentChanges();
  if (changes.empty()) return false;
  for (const RegChange& c : changes)
    if (!changeIsSet(c)) return false;
  return true;
}

bool Tweak::Available() const {
  return ApplyFn || !currentChanges().empty();
}

bool Tweak::needsAdmin() const {
  if (ApplyFn) return true;
  for (const RegChange& c : currentChanges())
    if (!base::equalFold(c.Root, "HKCU")) return true;
  return false;
}

// The DirectX settings text is shared with other programs: only the program's own entry goes
// back, merged into the text as it stands now.
base::Error Tweak::restoreSaved(const SavedValue& saved) const {
  return ID == "windowedopt" ? restoreWindowedOpt(saved) : restoreValue(saved);
}

base::Error Tweak::resetToDefaults() const {
  if (ID == "windowedopt") return removeWindowedOpt();
  base::Error first;
  for (const RegChange& c : currentChanges()) keepFirst(first, applyDefault(c));
  if (After) After();
  return first;
}

}  // namespace tweaks
