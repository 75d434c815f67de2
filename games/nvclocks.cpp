#include "games/nvclocks.h"

#include "tweaks/backups.h"
#include "tweaks/registry.h"

namespace games {

namespace {

constexpr const char* kPstateName = "DisableDynamicPstate";

std::string textValue(const std::string& path, const char* name) {
  return tweaks::textOf(tweaks::readValue("HKLM", path, name));
}

}  // namespace

std::vector<std::string> nvDisplayKeys() {
  std::vector<std::string> keys;
  for (const std::string& name : tweaks::subKeys("HKLM", kDisplayClass)) {
    if (name.size() != 4) continue;
    const std::string path = std::string(kDisplayClass) + "\\" + name;
    std::string maker = textValue(path, "ProviderName") + textValue(path, "DriverDesc");
    for (char& c : maker)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (maker.find("NVIDIA") != std::string::npos) keys.push_back(path);
  }
  return keys;
}

std::string nvGPUName() {
  for (const std::string& key : nvDisplayKeys()) {
    std::string name = textValue(key, "DriverDesc");
    if (!name.empty()) return name;
  }
  return "NVIDIA graphics card";
}

bool nvPstateOn() {
  const std::vector<std::string> keys = nvDisplayKeys();
  if (keys.empty()) return false;
  for (const std::string& key : keys) {
    const tweaks::SavedValue v = tweaks::readValue("HKLM", key, kPstateName);
    if (!v.Existed || v.Type != tweaks::kRegDword || v.DW != 1) return false;
  }
  return true;
}

base::Error nvSetPstate(bool on) {
  if (!on) {
    const std::optional<tweaks::TweakBackup> saved = tweaks::findBackup(kPstateBackup);
    if (!saved) return {};
    std::vector<tweaks::RegChange> own;
    for (const std::string& key : nvDisplayKeys())
      own.push_back(tweaks::dw("HKLM", key, kPstateName, 1));
    if (base::Error e = tweaks::refuseForeign(*saved, own)) return e;
    for (const tweaks::SavedValue& value : saved->Values)
      if (base::Error e = tweaks::restoreValue(value)) return e;
    // Whoever switched the clocks saves the store again afterwards.
    tweaks::changeBackups([](tweaks::BackupMap& store) { store.erase(kPstateBackup); });
    return {};
  }
  const std::vector<std::string> keys = nvDisplayKeys();
  // Without an adapter key there is nothing the driver would read at its next start.
  if (keys.empty()) return base::Error(kNoAdapterKey);
  if (!tweaks::hasBackup(kPstateBackup)) {
    tweaks::TweakBackup backup;
    for (const std::string& key : keys) {
      base::Result<tweaks::SavedValue> before = tweaks::readSaved("HKLM", key, kPstateName);
      if (!before.ok()) return before.error;
      backup.Values.push_back(before.value);
    }
    if (base::Error saved = tweaks::addBackup(kPstateBackup, backup)) return saved;
  }
  for (const std::string& key : keys)
    if (base::Error e = tweaks::writeChange(tweaks::dw("HKLM", key, kPstateName, 1))) return e;
  return {};
}

}  // namespace games
