#include "games/nvclocks.h"

#include "system/backups.h"
#include "system/registry.h"

namespace games {

namespace {

constexpr const char* kPstateName = "DisableDynamicPstate";

std::string textValue(const std::string& path, const char* name) {
  return sys::textOf(sys::readValue("HKLM", path, name));
}

}  // namespace

std::vector<std::string> nvDisplayKeys() {
  std::vector<std::string> keys;
  for (const std::string& name : sys::subKeys("HKLM", kDisplayClass)) {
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
    const sys::SavedValue v = sys::readValue("HKLM", key, kPstateName);
    if (!v.Existed || v.Type != sys::kRegDword || v.DW != 1) return false;
  }
  return true;
}

base::Error nvSetPstate(bool on) {
  if (!on) {
    const std::optional<sys::TweakBackup> saved = sys::findBackup(kPstateBackup);
    if (!saved) return {};
    std::vector<sys::RegChange> own;
    for (const std::string& key : nvDisplayKeys())
      own.push_back(sys::dw("HKLM", key, kPstateName, 1));
    if (base::Error e = sys::refuseForeign(*saved, own)) return e;
    for (const sys::SavedValue& value : saved->Values)
      if (base::Error e = sys::restoreValue(value)) return e;
    // Whoever switched the clocks saves the store again afterwards.
    sys::changeBackups([](sys::BackupMap& store) { store.erase(kPstateBackup); });
    return {};
  }
  const std::vector<std::string> keys = nvDisplayKeys();
  // Without an adapter key there is nothing the driver would read at its next start.
  if (keys.empty()) return base::Error(kNoAdapterKey);
  if (!sys::hasBackup(kPstateBackup)) {
    sys::TweakBackup backup;
    for (const std::string& key : keys) {
      base::Result<sys::SavedValue> before = sys::readSaved("HKLM", key, kPstateName);
      if (!before.ok()) return before.error;
      backup.Values.push_back(before.value);
    }
    if (base::Error saved = sys::addBackup(kPstateBackup, backup)) return saved;
  }
  for (const std::string& key : keys)
    if (base::Error e = sys::writeChange(sys::dw("HKLM", key, kPstateName, 1))) return e;
  return {};
}

}  // namespace games
