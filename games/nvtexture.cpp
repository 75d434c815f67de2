#include "games/nvtexture.h"

#include <cstdlib>
#include <optional>

#include "core/activity.h"
#include "games/nvapi.h"
#include "system/backups.h"

namespace games {

namespace {

// From NVIDIA's published driver-settings list: AUTO_LODBIASADJUST (the driver picks the LOD
// bias itself unless it is off) and LODBIASADJUST (the DirectX LOD bias in eighths, -128 to
// 128). +3 blurs every texture; +15 leaves only the smallest mip level, one flat colour.
constexpr uint32_t kAutoLodBias = 0x00638E8F;
constexpr uint32_t kLodBias = 0x00738E8F;
constexpr uint32_t kBlurry = 3 * 8;
constexpr uint32_t kFlat = 15 * 8;

constexpr const char* kProfile = "Fortnite";

fnTexStatus unavailable(const base::Error& error) {
  fnTexStatus status;
  status.Error = error.message();
  return status;
}

sys::SavedValue savedSetting(uint32_t id, const nvValue& before) {
  sys::SavedValue saved;
  saved.Root = "NVDRS-Fortnite";
  saved.Name = std::to_string(id);
  saved.Existed = before.setOnProfile();
  saved.DW = before.value;
  return saved;
}

// The saved value's setting id: its name read as a decimal number, 0 when it is not one.
uint32_t savedID(const sys::SavedValue& saved) {
  const std::string& name = saved.Name;
  if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) return 0;
  const unsigned long long id = std::strtoull(name.c_str(), nullptr, 10);
  return id > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(id);
}

// A session on the Fortnite profile: the session from the access layer, with its base
// profile swapped for Fortnite's.
base::Result<nvSessionHandle> fortniteSession() {
  base::Result<nvSessionHandle> open = nvSession();
  if (!open.ok()) return open;
  base::Result<void*> profile = nvProfileByName(open.value.session(), kProfile);
  if (!profile.ok()) return {nvSessionHandle(), profile.error};
  void* session = open.value.release();
  return {nvSessionHandle(session, profile.value), {}};
}

}  // namespace

void to_json(base::Json& j, const fnTexStatus& s) {
  j = base::Json::object();
  j["available"] = s.Available;
  if (!s.Error.empty()) j["error"] = s.Error;
  j["level"] = s.Level;
  j["changed"] = s.Changed;
}

fnTexIds fnTexIDs() {
  return {kAutoLodBias, kLodBias, kAutoLodBias != 0 && kLodBias != 0};
}

fnTexValue fnTexLevel(const std::string& level) {
  if (level == "blurry") return {kBlurry, true};
  if (level == "flat") return {kFlat, true};
  return {0, false};
}

fnTexStatus fnTexState() {
  base::Result<nvSessionHandle> open = fortniteSession();
  if (!open.ok()) return unavailable(open.error);
  fnTexStatus status;
  const fnTexIds ids = fnTexIDs();
  if (ids.ok) {
    base::Result<nvValue> now = nvGet(open.value.session(), open.value.profile(), ids.level);
    if (now.ok() && now.value.found && now.value.value != 0) {
      status.Level = "custom";
      for (const char* level : {"blurry", "flat"}) {
        const fnTexValue v = fnTexLevel(level);
        if (v.ok && v.value == now.value.value) status.Level = level;
      }
    }
  }
  status.Changed = sys::hasBackup(kTextureBackup);
  status.Available = true;
  return status;
}

base::Result<fnTexStatus> fnTexApply(const std::string& level) {
  const fnTexValue wanted = fnTexLevel(level);
  if (!wanted.ok) return {fnTexState(), base::Error("unknown level")};
  const fnTexIds ids = fnTexIDs();
  base::Result<nvSessionHandle> open = fortniteSession();
  if (!open.ok()) return {fnTexState(), open.error};
  void* session = open.value.session();
  void* profile = open.value.profile();

  if (!sys::hasBackup(kTextureBackup)) {
    sys::TweakBackup backup;
    for (uint32_t id : {ids.control, ids.level}) {
      base::Result<nvValue> before = nvGet(session, profile, id);
      if (!before.ok()) return {fnTexState(), before.error};
      backup.Values.push_back(savedSetting(id, before.value));
    }
    base::Error saved = sys::addBackup(kTextureBackup, backup);
    if (saved)
      return {fnTexState(),
              base::Error("couldn't save a backup, nothing changed: " + saved.message())};
  }
  if (base::Error e = nvSet(session, profile, ids.control, 0)) return {fnTexState(), e};
  if (base::Error e = nvSet(session, profile, ids.level, wanted.value)) return {fnTexState(), e};
  if (base::Error e = nvSave(session)) return {fnTexState(), e};
  core::logActivity("Potato graphics", "Fortnite potato textures (" + level + ")");
  return {fnTexState(), {}};
}

base::Result<fnTexStatus> fnTexRestore() {
  const std::optional<sys::TweakBackup> backup = sys::findBackup(kTextureBackup);
  if (!backup) return {fnTexState(), {}};
  base::Result<nvSessionHandle> open = fortniteSession();
  if (!open.ok()) return {fnTexState(), open.error};
  void* session = open.value.session();
  void* profile = open.value.profile();
  for (const sys::SavedValue& saved : backup->Values) {
    const uint32_t id = savedID(saved);
    if (id == 0) continue;
    sys::TweakBackup one;
    one.Values.push_back(saved);
    if (base::Error e = nvRestoreOne(session, profile, id, one)) return {fnTexState(), e};
  }
  if (base::Error e = nvSave(session)) return {fnTexState(), e};
  sys::changeBackups([](sys::BackupMap& store) { store.erase(kTextureBackup); });
  core::logActivity("Potato graphics", "Restored Fortnite's normal textures");
  return {fnTexState(), {}};
}

}  // namespace games
