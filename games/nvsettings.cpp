#include "games/nvsettings.h"

#include <cstdlib>

#include "base/text.h"
#include "core/activity.h"
#include "games/nvapi.h"
#include "games/nvclocks.h"
#include "games/nvtexture.h"

namespace games {

namespace {

std::string backupKey(const nvSetting& row) {
  return "nv:" + row.Key;
}

bool inCapRange(int fps) {
  return fps >= 20 && fps <= 1000;
}

// The value the program last wrote for a row, kept in the row's backup so that a change made
// outside the program shows, and "Apply again" can write the same value (the user's cap).
constexpr const char* kAppliedExtra = "applied";

std::optional<uint32_t> appliedValue(const std::optional<sys::TweakBackup>& backup) {
  if (!backup) return std::nullopt;
  auto it = backup->Extra.find(kAppliedExtra);
  if (it == backup->Extra.end() || it->second.empty() || it->second.size() > 10 ||
      it->second.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const unsigned long long value = std::strtoull(it->second.c_str(), nullptr, 10);
  if (value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(value);
}

sys::TweakBackup rowBackup(const nvSetting& row, const nvValue& before) {
  sys::SavedValue saved;
  saved.Root = "NVDRS";
  saved.Path = std::to_string(row.ID);
  saved.Name = row.Key;
  saved.Existed = before.setOnProfile();
  saved.DW = before.value;
  sys::TweakBackup backup;
  backup.Values.push_back(saved);
  return backup;
}

}  // namespace

void to_json(base::Json& j, const nvSetting& s) {
  j = base::Json::object();
  j["key"] = s.Key;
  j["name"] = s.Name;
  j["desc"] = s.Desc;
  j["set"] = s.Set;
  j["on"] = s.On;
  j["changed"] = s.Changed;
}

void to_json(base::Json& j, const nvStatus& s) {
  j = base::Json::object();
  j["found"] = s.Found;
  if (!s.Error.empty()) j["error"] = s.Error;
  j["gpu"] = s.GPU;
  j["settings"] = s.Settings;
  j["pstate"] = s.Pstate;
  j["changed"] = s.Changed;
  j["fpsCap"] = s.FPSCap;
  j["drifted"] = s.Drifted;
  j["appliedCap"] = s.AppliedCap;
}

std::vector<nvSetting> nvSettings() {
  // Ids and values from NVIDIA's published driver-settings list (NvApiDriverSettings.h).
  return {
      {"power", "Power management mode",
       "Keeps the GPU at full speed while a game runs instead of clocking down between frames. "
       "Steadier FPS, more heat.",
       "Prefer maximum performance", 0x1057EB71, 1},  // PREFERRED_PSTATE_PREFER_MAX
      {"latency", "Low latency mode",
       "The CPU prepares only one frame ahead of the GPU, so your clicks show up on screen "
       "sooner.",
       "On", 0x007BA09E, 1},  // PRERENDERLIMIT: one frame
      {"vsync", "Vertical sync",
       "Stops the driver waiting for your monitor before showing a frame. Lower input delay; you "
       "may see some tearing.",
       "Off", 0x00A879CF, 0x08416747},  // VSYNCMODE_FORCEOFF
      {"texq", "Texture filtering quality",
       "Uses faster texture filtering. A few extra FPS for a barely visible difference.",
       "High performance", 0x00CE2691, 20},  // QUALITY_ENHANCEMENTS_HIGHPERFORMANCE
      {"threaded", "Threaded optimization", "Lets the driver spread its work across CPU cores.",
       "On", 0x20C1221E, 1},  // OGL_THREAD_CONTROL_ENABLE
      {"refresh", "Preferred refresh rate",
       "Games run at your monitor's fastest refresh rate even if they ask for a lower one.",
       "Highest available", 0x0064B541, 1},  // REFRESH_RATE_OVERRIDE_HIGHEST_AVAILABLE
      {"shadercache", "Shader cache size",
       "Keeps every compiled shader on disk, so games stutter less the second time you load a "
       "map.",
       "Unlimited", 0x00AC8497, 0xFFFFFFFF},  // PS_SHADERDISKCACHE_MAX_SIZE_MAX
      {"anisoopt", "Anisotropic sample optimization",
       "Takes fewer texture samples at steep angles. Small FPS gain, barely visible.", "On",
       0x00E73211, 1},  // PS_TEXFILTER_ANISO_OPTS2_ON
      {"lodbias", "Negative LOD bias",
       "Stops games over-sharpening distant textures, which costs FPS and adds shimmer.", "Clamp",
       0x0019BB68, 1},  // PS_TEXFILTER_NO_NEG_LODBIAS_ON
      {"fxaa", "FXAA (driver)",
       "Turns off the driver's own blur-based anti-aliasing on top of "
       "the game's.",
       "Off", 0x1074C972, 0},  // FXAA_ENABLE_OFF
      {"ao", "Ambient occlusion (driver)",
       "Turns off the driver's extra shadowing effect, which can cost a lot of FPS.", "Off",
       0x00667329, 0},  // AO_MODE_OFF
      {"triplebuf", "Triple buffering",
       "Only used with V-Sync in OpenGL games. Off means one less frame of delay.", "Off",
       0x20FDD1F9, 0},  // OGL_TRIPLE_BUFFER_DISABLED
      {kFpsCapKey, "Max frame rate",
       "Caps FPS in every game. Set it a few FPS under your monitor's refresh rate for the "
       "smoothest frames.",
       "", 0x10835002, 0},  // FRL_FPS
  };
}

uint32_t nvBackupID(const std::optional<sys::TweakBackup>& backup, const nvSetting& row) {
  if (row.ID != 0) return row.ID;
  if (!backup || backup->Values.empty()) return 0;
  const std::string& path = backup->Values.front().Path;
  const size_t digits = path.find_first_of("0123456789");
  if (digits == std::string::npos) return 0;
  return static_cast<uint32_t>(std::strtoul(path.c_str() + digits, nullptr, 10));
}

nvStatus nvStatusNow() {
  nvStatus status;
  status.Settings = nvSettings();
  base::Result<nvSessionHandle> open = nvSession();
  if (!open.ok()) {
    status.Error = open.error.message();
    return status;
  }
  const nvSessionHandle& s = open.value;
  status.Found = true;
  status.GPU = nvGPUName();
  status.Pstate = nvPstateOn();
  status.Drifted.emplace();
  for (nvSetting& row : status.Settings) {
    if (row.ID == 0) continue;
    const base::Result<nvValue> now = nvGet(s.session(), s.profile(), row.ID);
    const bool held = now.ok() && now.value.found;
    if (row.Key == kFpsCapKey) {
      row.On = held && now.value.value != 0;
      if (row.On) status.FPSCap = static_cast<int>(now.value.value);
    } else {
      row.On = held && now.value.value == row.Value;
    }
    const std::optional<sys::TweakBackup> backup = sys::findBackup(backupKey(row));
    row.Changed = backup.has_value();
    status.Changed = status.Changed || row.Changed;
    if (!row.Changed || !now.ok()) continue;
    // Changed outside the program: the driver holds something other than what was applied.
    // A backup from before the applied value was kept compares with the row's on state.
    const std::optional<uint32_t> applied = appliedValue(backup);
    if (applied ? !held || now.value.value != *applied : !row.On)
      status.Drifted->push_back(row.Key);
    if (row.Key == kFpsCapKey && applied) status.AppliedCap = static_cast<int>(*applied);
  }
  status.Changed = status.Changed || sys::hasBackup(kPstateBackup);
  return status;
}

base::Result<nvStatus> nvApply(const std::map<std::string, bool>& ticks, int fps) {
  base::Result<nvSessionHandle> open = nvSession();
  if (!open.ok()) return {nvStatusNow(), open.error};
  const nvSessionHandle& s = open.value;
  auto ticked = [&](const std::string& key) {
    auto it = ticks.find(key);
    return it != ticks.end() && it->second;
  };

  base::Error first;
  auto remember = [&first](const base::Error& e) {
    if (e && !first) first = e;
  };
  // Backups of restored rows go only once the driver has saved the restored values: until
  // then the driver may still hold the program's values, and the backup is all that is left
  // of the user's own.
  std::vector<std::string> restored;
  std::map<std::string, uint32_t> written;  // backup key → the value the driver accepted
  for (const nvSetting& row : nvSettings()) {
    const std::string key = backupKey(row);
    const std::optional<sys::TweakBackup> backup = sys::findBackup(key);
    if (!ticked(row.Key)) {
      if (!backup) continue;
      base::Error e = nvRestoreOne(s.session(), s.profile(), nvBackupID(backup, row), *backup);
      if (e)
        remember(e);
      else
        restored.push_back(key);
      continue;
    }
    if (row.ID == 0) continue;
    if (!backup) {
      const base::Result<nvValue> before = nvGet(s.session(), s.profile(), row.ID);
      if (!before.ok()) {
        first = before.error;
        continue;
      }
      base::Error saved = sys::addBackup(key, rowBackup(row, before.value));
      if (saved)
        return {nvStatusNow(),
                base::Error("couldn't save a backup, nothing changed: " + saved.message())};
    }
    if (row.Key == kFpsCapKey && !inCapRange(fps)) continue;
    const uint32_t value = row.Key == kFpsCapKey ? static_cast<uint32_t>(fps) : row.Value;
    base::Error e = nvSet(s.session(), s.profile(), row.ID, value);
    remember(e);
    if (!e) written[key] = value;
  }

  const base::Error driverSaved = nvSave(s.session());
  remember(driverSaved);
  if (!driverSaved && (!restored.empty() || !written.empty())) {
    sys::changeBackups([&](sys::BackupMap& store) {
      for (const std::string& key : restored) store.erase(key);
      for (const auto& [key, value] : written) {
        auto it = store.find(key);
        if (it != store.end()) it->second.Extra[kAppliedExtra] = std::to_string(value);
      }
    });
  }
  remember(nvSetPstate(ticked("pstate")));
  sys::saveBackups();
  core::logActivity("NVIDIA", "Updated graphics settings");
  return {nvStatusNow(), first};
}

base::Result<nvStatus> nvRestoreAll() {
  // The textures go first; when they cannot be put back (a driver without the Fortnite
  // profile), only their backup stays and every other setting is still restored.
  base::Error textures;
  if (sys::hasBackup(kTextureBackup)) textures = fnTexRestore().error;
  base::Result<nvStatus> done = nvApply({}, 0);
  if (textures) done.error = textures;
  return done;
}

}  // namespace games
