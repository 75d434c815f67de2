#include "system/backups.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>

#include "base/files.h"
#include "base/text.h"
#include "core/action_lock.h"
#include "core/datadir.h"
#include "core/state_access.h"
#include "system/account.h"
#include "system/shared_values.h"

namespace sys {

namespace {

// A plain mutex: the reader-writer lock of this toolchain's thread library races when first
// used from several threads at once, which is exactly how the tweak list first reads the store.
std::mutex storeGuard;
// Set when an unreadable backup.json could not be moved aside: saving would destroy it.
base::Error saveBlocked;
// Every record of the file, under its key in the file.
BackupMap& store() {
  static BackupMap backups;
  return backups;
}

std::set<std::string>& userRecordKeys() {
  static std::set<std::string> keys;
  return keys;
}

bool ownRecord(const TweakBackup& entry, const std::string& account) {
  return entry.Account.empty() || base::equalFold(entry.Account, account);
}

// Callers hold the guard. The records this copy sees, under their own keys.
BackupMap viewLocked(const std::string& account) {
  BackupMap view;
  for (const auto& [fileKey, entry] : store())
    if (ownRecord(entry, account)) view.insert_or_assign(recordKey(fileKey, entry), entry);
  return view;
}

// Callers hold the guard. The key in the file of the record this copy sees under `key`: the
// key itself, or the key named for the account when another account's record has the key.
std::optional<std::string> fileKeyOf(const std::string& key, const std::string& account) {
  for (const std::string& fileKey : {key, key + "@" + account})
    if (auto it = store().find(fileKey); it != store().end() && ownRecord(it->second, account) &&
                                         recordKey(fileKey, it->second) == key)
      return fileKey;
  return std::nullopt;
}

// Callers hold the guard.
void addLocked(const std::string& key, TweakBackup entry, const std::string& account) {
  if (entry.Account.empty() && holdsUserValues(key, entry)) entry.Account = account;
  std::string fileKey = fileKeyOf(key, account).value_or(key);
  if (auto taken = store().find(fileKey);
      taken != store().end() && !ownRecord(taken->second, account))
    fileKey = key + "@" + entry.Account;
  store()[fileKey] = std::move(entry);
}

// Callers hold the guard. Puts back into the file's records what a change to the view did:
// records taken out of the view leave the file, new and changed ones enter it (a per-user one
// named for the account), and nothing of other accounts changes but what a removed record
// hands over to their records of the same machine-wide values.
void mergeLocked(const BackupMap& before, const BackupMap& after, const std::string& account) {
  for (const auto& [key, entry] : before) {
    if (after.contains(key)) continue;
    const auto fileKey = fileKeyOf(key, account);
    if (!fileKey) continue;
    // The others' records, with the removed one, as one store for the hand-over.
    BackupMap shared;
    for (const auto& [k, e] : store())
      if (!ownRecord(e, account)) shared.emplace(k, e);
    shared[*fileKey] = store().at(*fileKey);
    removePutBack(shared, *fileKey);
    for (auto& [k, e] : shared) store()[k] = std::move(e);
    store().erase(*fileKey);
  }
  for (const auto& [key, entry] : after)
    if (auto it = before.find(key); it == before.end() || it->second != entry)
      addLocked(key, entry, account);
}

// Callers hold the guard. Gives every entry without an order the next free ones: first those
// named in `first`, in that order, then the rest in key order.
void stampOrders(BackupMap& backups, const std::vector<std::string>& first) {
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
  if (!b.Account.empty()) j["account"] = b.Account;
}

base::Error decodeInto(const base::Json& raw, TweakBackup& b) {
  if (raw.is_null()) return {};
  if (!raw.is_object()) return base::typeMismatch("an object", raw);
  if (base::Error e = base::decodeField(raw, "values", b.Values)) return e;
  if (base::Error e = base::decodeField(raw, "extra", b.Extra)) return e;
  if (base::Error e = base::decodeField(raw, "order", b.Order)) return e;
  return base::decodeField(raw, "account", b.Account);
}

std::string recordKey(const std::string& fileKey, const TweakBackup& entry) {
  const std::string suffix = "@" + entry.Account;
  if (!entry.Account.empty() && fileKey.size() > suffix.size() && fileKey.ends_with(suffix))
    return fileKey.substr(0, fileKey.size() - suffix.size());
  return fileKey;
}

void declareUserRecords(const std::string& key) {
  std::lock_guard guard(storeGuard);
  userRecordKeys().insert(key);
}

bool holdsUserValues(const std::string& key, const TweakBackup& entry) {
  for (const SavedValue& v : entry.Values)
    if (base::equalFold(v.Root, "HKCU")) return true;
  return userRecordKeys().contains(key) || heldAsUserText(key, entry);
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

namespace {

// Callers hold the guard.
bool readBackupsLocked() {
  store().clear();
  saveBlocked = {};
  const std::string path = backupFile();
  if (!base::pathExists(path)) return false;
  auto text = core::readStateFile(path);
  if (text.refused) return false;
  BackupMap loaded;
  base::Result<base::Json> doc;
  if (!text.error) doc = base::decode(text.text);
  // A file that is there but cannot be read or decoded is never overwritten.
  if (text.error || !doc.ok() || base::fromJson(doc.value, loaded)) {
    if (auto aside = base::keepAside(path); !aside.ok()) saveBlocked = aside.error;
    return false;
  }
  // Entries saved before they carried an order hold no time either: they are numbered in the
  // order the file lists them.
  std::vector<std::string> listed;
  if (doc.value.is_object())
    for (const auto& item : doc.value.items()) listed.push_back(item.key());
  stampOrders(loaded, listed);
  store() = std::move(loaded);
  return true;
}

// Reads the file, then gives every record of per-user values without an account the running
// account; true when one was given.
bool readAndStamp() {
  std::lock_guard guard(storeGuard);
  if (!readBackupsLocked()) return false;
  const std::string account = userAccount();
  if (account.empty()) return false;
  bool stamped = false;
  for (auto& [key, entry] : store())
    if (entry.Account.empty() && holdsUserValues(key, entry)) {
      entry.Account = account;
      stamped = true;
    }
  return stamped;
}

// Read again, under the action lock, whenever another copy wrote the file since.
const bool watched = (core::watchStateFile(backupFile, loadBackups), true);

}  // namespace

void loadBackups() {
  if (readAndStamp()) {
    // Stamped once, for good: saved at once when no other copy is making a change.
    core::ActionLock lock = core::takeActionLock(0);
    std::lock_guard guard(storeGuard);
    if (lock.held()) saveLocked();
  }
}

base::Error saveBackups() {
  std::lock_guard guard(storeGuard);
  return saveLocked();
}

bool hasBackup(const std::string& key) {
  return findBackup(key).has_value();
}

std::optional<TweakBackup> findBackup(const std::string& key) {
  const std::string account = userAccount();
  std::lock_guard guard(storeGuard);
  const auto fileKey = fileKeyOf(key, account);
  if (!fileKey) return std::nullopt;
  return store().at(*fileKey);
}

BackupMap backupsSnapshot() {
  const std::string account = userAccount();
  std::lock_guard guard(storeGuard);
  return viewLocked(account);
}

base::Error changeBackups(const std::function<void(BackupMap&)>& change) {
  const std::string account = userAccount();
  std::lock_guard guard(storeGuard);
  const BackupMap before = viewLocked(account);
  BackupMap after = before;
  change(after);
  mergeLocked(before, after, account);
  stampOrders(store(), {});
  return saveLocked();
}

base::Error addBackup(const std::string& key, const TweakBackup& entry) {
  const std::string account = userAccount();
  std::lock_guard guard(storeGuard);
  if (fileKeyOf(key, account)) return {};
  addLocked(key, entry, account);
  stampOrders(store(), {});
  base::Error saved = saveLocked();
  if (saved)
    if (auto fileKey = fileKeyOf(key, account)) store().erase(*fileKey);
  return saved;
}

std::map<std::string, int> otherAccountRecords() {
  const std::string account = userAccount();
  std::lock_guard guard(storeGuard);
  std::map<std::string, int> others;
  for (const auto& [key, entry] : store())
    if (!ownRecord(entry, account)) others[entry.Account] += 1;
  return others;
}

void clearBackups() {
  std::lock_guard guard(storeGuard);
  store().clear();
}

}  // namespace sys
