#include "system/backups.h"

#include <algorithm>
#include <mutex>

#include "core/datadir.h"
#include "core/state_access.h"
#include "base/files.h"
#include "base/text.h"

namespace sys {

namespace {

// A plain mutex: the reader-writer lock of this toolchain's thread library races when first
// used from several threads at once, which is exactly how the tweak list first reads the store.
std::mutex storeGuard;
// Set when an unreadable backup.json could not be moved aside: saving would destroy it.
base::Error saveBlocked;
BackupMap& store() {
  static BackupMap backups;
  return backups;
}

// Callers hold the guard. Gives every entry without an order the next free ones: first those
// named in `first`, in that order, then the rest in key order.
void stampOrders(BackupMap& backups, const std::vector<std::string>& first = {}) {
  uint64_t last = 0;
  for (const auto& [key, entry] : backups) last = std::max(last, entry.Order);
  for (const std::string& key : first)
    if (auto it = backups.find(key); it != backups.end() && it->second.Order == 0)
      it->second.Order = ++last;
  for (auto& [key, entry] : backups)
    if (entry.Order == 0) entry.Order = ++last;
}

// Callers hold the guard.
base::Error saveLocked() {
  if (saveBlocked) return saveBlocked;
  const std::string path = backupFile();
  if (base::Error e = base::makeDirs(base::dirOf(path))) return e;
  base::Json doc = base::Json::object();
  for (const auto& [key, entry] : store()) doc[key] = entry;  // std::map: sorted keys
  return core::writeStateFile(path, base::encodeFile(doc));
}

}  // namespace

void to_json(base::Json& j, const TweakBackup& b) {
  j = base::Json::object();
  if (b.Values.empty()) {
    j["values"] = nullptr;
  } else {
    j["values"] = b.Values;
  }
  if (!b.Extra.empty()) j["extra"] = b.Extra;
  if (b.Order != 0) j["order"] = b.Order;
}

base::Error decodeInto(const base::Json& raw, TweakBackup& b) {
  if (raw.is_null()) return {};
  if (!raw.is_object()) return base::typeMismatch("an object", raw);
  if (base::Error e = base::decodeField(raw, "values", b.Values)) return e;
  if (base::Error e = base::decodeField(raw, "extra", b.Extra)) return e;
  return base::decodeField(raw, "order", b.Order);
}

base::Error refuseForeign(const TweakBackup& entry, const std::vector<RegChange>& own) {
  auto machine = [](const std::string& root) { return !base::equalFold(root, "HKCU"); };
  for (const SavedValue& v : entry.Values) {
    const bool owned = std::any_of(own.begin(), own.end(), [&](const RegChange& c) {
      return machine(c.Root) == machine(v.Root) && base::equalFold(c.Path, v.Path) &&
             base::equalFold(c.Name, v.Name);
    });
    if (!owned)
      return base::Error("refused: the backup names " +
                         std::string(machine(v.Root) ? "HKLM" : "HKCU") + "\\" + v.Path + "\\" +
                         v.Name + ", which this setting never changes; it was left as it is");
  }
  return {};
}

std::string backupFile() {
  return base::joinPath(core::dataDir(), "backup.json");
}

void loadBackups() {
  std::lock_guard guard(storeGuard);
  store().clear();
  saveBlocked = {};
  const std::string path = backupFile();
  if (!base::pathExists(path)) return;
  auto text = core::readStateFile(path);
  if (text.refused) return;
  BackupMap loaded;
  base::Result<base::Json> doc;
  if (!text.error) doc = base::decode(text.text);
  // A file that is there but cannot be read or decoded is never overwritten.
  if (text.error || !doc.ok() || base::fromJson(doc.value, loaded)) {
    if (auto aside = base::keepAside(path); !aside.ok()) saveBlocked = aside.error;
    return;
  }
  // Entries saved before they carried an order hold no time either: they are numbered in the
  // order the file lists them.
  std::vector<std::string> listed;
  if (doc.value.is_object())
    for (const auto& item : doc.value.items()) listed.push_back(item.key());
  stampOrders(loaded, listed);
  store() = std::move(loaded);
}

base::Error saveBackups() {
  std::lock_guard guard(storeGuard);
  return saveLocked();
}

bool hasBackup(const std::string& key) {
  std::lock_guard guard(storeGuard);
  return store().count(key) != 0;
}

std::optional<TweakBackup> findBackup(const std::string& key) {
  std::lock_guard guard(storeGuard);
  auto it = store().find(key);
  if (it == store().end()) return std::nullopt;
  return it->second;
}

BackupMap backupsSnapshot() {
  std::lock_guard guard(storeGuard);
  return store();
}

base::Error changeBackups(const std::function<void(BackupMap&)>& change) {
  std::lock_guard guard(storeGuard);
  change(store());
  stampOrders(store());
  return saveLocked();
}

base::Error addBackup(const std::string& key, const TweakBackup& entry) {
  std::lock_guard guard(storeGuard);
  if (!store().emplace(key, entry).second) return {};
  stampOrders(store());
  base::Error saved = saveLocked();
  if (saved) store().erase(key);
  return saved;
}

void clearBackups() {
  std::lock_guard guard(storeGuard);
  store().clear();
}

}  // namespace sys
