#include "system/shared_values.h"

#include <map>
#include <vector>

#include "base/text.h"

namespace sys {

namespace {

bool isRegistryRoot(const std::string& root) {
  return base::equalFold(root, "HKCU") || base::equalFold(root, "HKLM");
}

// The same value whatever the spelling: the registry ignores letter case.
std::string where(const std::string& root, const std::string& path, const std::string& name) {
  std::string key = path;
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return base::lower(root) + "\\" + base::lower(key) + "\\" + base::lower(name);
}

std::string where(const SavedValue& v) {
  return where(v.Root, v.Path, v.Name);
}

std::map<std::string, textValues>& describedTexts() {
  static std::map<std::string, textValues> described;
  return described;
}

const textValues* textValuesOf(const std::string& key) {
  const auto it = describedTexts().find(key);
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
    if (isRegistryRoot(v.Root)) places.push_back({where(v), v});
  if (const textValues* how = textValuesOf(key))
    for (const auto& [name, text] : entry.Extra) {
      const SavedValue v = how->value(name, text);
      places.push_back({where(v), v});
    }
  return places;
}

// Gives the entry's record of the value at `at` the state `state`; the entry's own spelling of
// the place stays.
void takeState(const std::string& key, TweakBackup& entry, const std::string& at,
               const SavedValue& state) {
  for (SavedValue& v : entry.Values) {
    if (!isRegistryRoot(v.Root) || where(v) != at) continue;
    v.Existed = state.Existed;
    v.Type = state.Type;
    v.DW = state.DW;
    v.SZ = state.SZ;
    v.Bin = state.Bin;
  }
  if (const textValues* how = textValuesOf(key))
    for (auto& [name, text] : entry.Extra)
      if (where(how->value(name, text)) == at) text = how->text(state);
}

struct Oldest {
  uint64_t order = 0;
  SavedValue state;
};

}  // namespace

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
