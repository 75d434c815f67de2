// The backup store: the state from before the program first changed something, by key (tweak
// ids, plus the keys other features add), kept in backup.json in the data folder. Lock-free
// readers take the store's guard shared; every change takes it exclusively.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "system/registry.h"

namespace sys {

struct TweakBackup {
  std::vector<SavedValue> Values;            // "values", null when empty
  std::map<std::string, std::string> Extra;  // "extra", left out when empty
  // "order", left out when 0: when the entry was made, counting up across the store. Entries
  // get it from the store as they are added, so that of two entries holding the same value
  // the older one is known. Entries from a file without it count as older than any new one.
  uint64_t Order = 0;
  // "account", left out when empty: the SID of the account whose per-user values the record
  // holds. A record of machine-wide values only belongs to every account.
  std::string Account = {};

  bool operator==(const TweakBackup&) const = default;
};
void to_json(base::Json& j, const TweakBackup& b);
base::Error decodeInto(const base::Json& raw, TweakBackup& b);

using BackupMap = std::map<std::string, TweakBackup>;

std::string backupFile();

// Every account's records share backup.json. The store below shows a copy only what is its
// own: the records of machine-wide values and those of its own account (sys::userAccount),
// each under its key. Records of other accounts are kept as they are and never shown, changed
// or removed; in the file, a key that another account's record already uses gets "@<SID>".
//
// Reads backup.json into the store at start, and again whenever another copy wrote it since
// (under the action lock). A file that cannot be read leaves the store empty; one that exists
// but does not decode is first kept aside under a new name, so that the next save never
// destroys the only record of the user's original settings. Records of per-user values that an
// earlier version wrote without an account are the running account's from then on.
void loadBackups();
// Writes the whole store to backup.json (sorted keys, two-space indentation), atomically.
base::Error saveBackups();

// Readers, under the shared guard.
bool hasBackup(const std::string& key);
std::optional<TweakBackup> findBackup(const std::string& key);
BackupMap backupsSnapshot();

// Changes the store under the exclusive guard, then saves it and returns the save's error.
// The change stays in memory when the save fails; the next successful save writes it.
base::Error changeBackups(const std::function<void(BackupMap&)>& change);

// Adds an entry (never replacing one under the same key) and saves the store. When the save
// fails the entry is taken out again, so that nothing shows a backup of a change never made.
base::Error addBackup(const std::string& key, const TweakBackup& entry);

// A record puts back only what its owner could have written: every saved value must stand at
// one of the owner's own locations (`own`, computed afresh). A record naming any other value
// is refused as a whole, before anything is written, and stays in the store.
base::Error refuseForeign(const TweakBackup& entry, const std::vector<RegChange>& own);

// Records of per-user values the program keeps for other accounts: how many, by account.
std::map<std::string, int> otherAccountRecords();

// The key a record stands under for its owner, from its key in the file.
std::string recordKey(const std::string& fileKey, const TweakBackup& entry);
// Whether the records under the key hold per-user values: any value under HKCU, or a key that
// the records' owner declared per-user (values it keeps as text of its own).
bool holdsUserValues(const std::string& key, const TweakBackup& entry);
void declareUserRecords(const std::string& key);

// Empties the store in memory, without saving (for a fresh start in tests).
void clearBackups();

}  // namespace sys
