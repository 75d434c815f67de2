#include "system/shared_values.h"

#include <map>
#include <vector>

#include "base/text.h"

namespace sys {

namespace {

bool isRegistryRoot(const std::string& root) {
  return base::equalFold(root, "HKCU") || base::equalFold(root, "HKLM");
}

// The same value whatever the spelling: the registry ignores letter case. A per-user value is
// one account's: the same place in another account's hive is another value.
std::string where(const SavedValue& v, const std::string& account) {
  std::string key = v.Path;
  while (!key.empty() && key.back() == '\\') key.pop_back();
  std::string root = base::lower(v.Root);
  if (root == "hkcu") root += ":" + base::lower(account);
  return root + "\\" + base::lower(key) + "\\" + base::lower(v.Name);
}

std::map<std::string, textValues>& describedTexts() {
  static std::map<std::string, textValues> described;
  return described;
}

// The records' owner's description, found by the key the records stand under for their owner.
const textValues* textValuesOf(const std::string& fileKey, const TweakBackup& entry) {
  const auto it = describedTexts().find(recordKey(fileKey, entry));
  return it == describedTexts().end() ? nullptr : &it->second;
}

// One registry value an entry holds, and the state the entry saved for it.
struct Place {
  std::string at;
  SavedValue state;
};

std::vector<Place> placesOf(const std::string& key, const TweakBackup& entry) {
  std::vector<Place> places;
  for (const SavedValue& v : entry.Values)
    if (isRegistryRoot(v.Root)) places.push_back({where(v, entry.Account), v});
  if (const textValues* how = textValuesOf(key, entry))
    for (const auto& [name, text] : entry.Extra) {
      const SavedValue v = how->value(name, text);
      places.push_back({where(v, entry.Account), v});
    }
  return places;
}

// Gives the entry's record of the value at `at` the state `state`; the entry's own spelling of
// the place stays.
void takeState(const std::string& key, TweakBackup& entry, const std::string& at,
               const SavedValue& state) {
  for (SavedValue& v : entry.Values) {
    if (!isRegistryRoot(v.Root) || where(v, entry.Account) != at) continue;
    v.Existed = state.Existed;
    v.Type = state.Type;
    v.DW = state.DW;
    v.SZ = state.SZ;
    v.Bin = state.Bin;
  }
  if (const textValues* how = textValuesOf(key, entry))
    for (auto& [name, text] : entry.Extra)
      if (where(how->value(name, text), entry.Account) == at) text = how->text(state);
}

struct Oldest {
  uint64_t order = 0;
  SavedValue state;
};

}  // namespace

bool heldAsUserText(const std::string& key, const TweakBackup& entry) {
  if (const textValues* how = textValuesOf(key, entry))
    for (const auto& [name, text] : entry.Extra)
      if (base::equalFold(how->value(name, text).Root, "HKCU")) return true;
  return false;
}

bool describeTextValues(const std::string& key, textValues how) {
  return describedTexts().insert_or_assign(key, how).second;
}

void settleSharedValues(BackupMap& store) {
  std::map<std::string, Oldest> oldest;
  for (const auto& [key, entry] : store)
    for (const Place& p : placesOf(key, entry)) {
      auto [it, added] = oldest.try_emplace(p.at, Oldest{entry.Order, p.state});
      if (!added && entry.Order < it->second.order) it->second = Oldest{entry.Order, p.state};
    }
  for (auto& [key, entry] : store)
    for (const Place& p : placesOf(key, entry)) {
      const Oldest& first = oldest.at(p.at);
      if (first.order != entry.Order) takeState(key, entry, p.at, first.state);
    }
}

void removePutBack(BackupMap& store, const std::string& key) {
  const auto removed = store.find(key);
  if (removed == store.end()) return;
  const uint64_t order = removed->second.Order;
  for (const Place& p : placesOf(key, removed->second))
    for (auto& [other, entry] : store)
      if (other != key && entry.Order > order) takeState(other, entry, p.at, p.state);
  store.erase(removed);
}

}  // namespace sys
