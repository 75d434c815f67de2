#include "games/fortnite.h"

#include <windows.h>

#include <algorithm>

#include "base/files.h"
#include "base/text.h"
#include "base/tree.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "games/casefold.h"
#include "games/ini.h"
#include "games/running.h"
#include "games/user_file.h"

namespace games {

namespace {

constexpr const char* kRhi = "D3DRHIPreference";
constexpr const char* kUser = "/Script/FortniteGame.FortGameUserSettings";
constexpr const char* kRayTracing = "RayTracing";
constexpr const char* kGroups = "ScalabilityGroups";

constexpr const char* kRunningMessage =
    "close Fortnite first. It rewrites its settings file when it exits";

bool keyIs(const iniFile& ini, const char* section, const char* key, std::string_view wanted) {
  const auto value = ini.get(section, key);
  return value && equalFoldUnicode(*value, wanted);
}

int numberOf(const iniFile& ini, const char* section, const char* key) {
  const auto value = ini.get(section, key);
  return value ? num(*value) : -1;
}

bool flagOf(const iniFile& ini, const char* section, const char* key) {
  const auto value = ini.get(section, key);
  return value && isTrue(*value);
}

// The options written into the file, in the order that decides where missing lines go.
void writeOptions(iniFile& ini, int fps, int resolution, int view, bool performance, bool showFPS) {
  if (performance) {
    ini.set(kRhi, "PreferredRHI", "dx11");
    ini.set(kRhi, "PreferredFeatureLevel", "es31");
  } else if (keyIs(ini, kRhi, "PreferredFeatureLevel", "es31")) {
    ini.set(kRhi, "PreferredRHI", "dx11");
    ini.set(kRhi, "PreferredFeatureLevel", "sm5");
  }
  ini.set(kUser, "FrameRateLimit", std::to_string(fps) + ".000000");
  for (const char* key : {"bUseVSync", "bMotionBlur", "bShowGrass", "bUseNanite", "bRayTracing",
                          "bUseDynamicResolution"})
    ini.set(kUser, key, "False");
  ini.set(kUser, "bDisableMouseAcceleration", "True");
  ini.set(kUser, "bShowFPS", showFPS ? "True" : "False");
  ini.set(kRayTracing, "r.RayTracing.EnableInGame", "False");
  ini.set(kGroups, "sg.ResolutionQuality", std::to_string(resolution) + ".000000");
  ini.set(kGroups, "sg.ViewDistanceQuality", std::to_string(view));
  for (const char* group : {"AntiAliasing", "Shadow", "GlobalIllumination", "Reflection",
                            "PostProcess", "Texture", "Effects", "Foliage", "Shading"})
    ini.set(kGroups, std::string("sg.") + group + "Quality", "0");
}

}  // namespace

std::string fnConfigPath() {
  std::string path = base::getEnv("LOCALAPPDATA");
  for (const char* part :
       {"FortniteGame", "Saved", "Config", "WindowsClient", "GameUserSettings.ini"})
    path = base::joinPath(path, part);
  return path;
}

std::string fnBackupPath() {
  return base::joinPath(base::joinPath(base::getEnv("LOCALAPPDATA"), "Tessarune"),
                        "Fortnite-GameUserSettings-original.ini");
}

bool fortniteRunning() {
  return procRunning({"FortniteClient-Win64-Shipping.exe"});
}

fnStatus fortniteStatus() {
  fnStatus s;
  s.running = fortniteRunning();
  s.hasBackup = base::pathExists(fnBackupPath());
  const std::string path = fnConfigPath();
  auto read = readINI(path);
  if (!read.ok()) return s;
  const iniFile& ini = read.value;
  s.installed = true;
  s.locked = isReadOnly(path);
  s.mode = keyIs(ini, kRhi, "PreferredFeatureLevel", "es31") ? "Performance"
           : keyIs(ini, kRhi, "PreferredRHI", "dx12")        ? "DirectX 12"
                                                             : "DirectX 11";
  s.fps = numberOf(ini, kUser, "FrameRateLimit");
  s.resolution = numberOf(ini, kGroups, "sg.ResolutionQuality");
  s.view = numberOf(ini, kGroups, "sg.ViewDistanceQuality");
  s.textures = numberOf(ini, kGroups, "sg.TextureQuality");
  s.shadows = numberOf(ini, kGroups, "sg.ShadowQuality");
  s.effects = numberOf(ini, kGroups, "sg.EffectsQuality");
  s.showFps = flagOf(ini, kUser, "bShowFPS");
  s.grass = flagOf(ini, kUser, "bShowGrass");
  s.screenW = numberOf(ini, kUser, "ResolutionSizeX");
  s.screenH = numberOf(ini, kUser, "ResolutionSizeY");
  return s;
}

base::Error applyFortnite(int fps, int resolution, int view, bool performance, bool showFPS,
                          bool lock) {
  if (fortniteRunning()) return base::Error(kRunningMessage);
  const std::string path = fnConfigPath();
  auto read = base::readFileItself(path);
  if (read.error == base::linkRefused(path)) return read.error;
  if (!read.ok() || read.value.missing)
    return base::Error(
        "couldn't find Fortnite's settings file. Launch Fortnite once, close it, then try again");
  // The backup is the very bytes read above, so it is what the new text was made from.
  const std::string backup = fnBackupPath();
  if (!base::pathExists(backup)) {
    base::Error e = base::makeDirs(base::dirOf(backup));
    if (!e) e = base::writeFileAtomic(backup, read.value.data, kUserFile);
    if (e)
      return base::Error("couldn't back up your current settings, nothing changed: " + e.message());
  }
  iniFile ini = parseINI(read.value.data);
  writeOptions(ini, std::clamp(fps, 0, 1000), std::clamp(resolution, 25, 100),
               std::clamp(view, 0, 3), performance, showFPS);
  setReadOnly(path, false);
  if (base::Error e = base::writeFileAtomic(path, ini.bytes(), kUserFile)) return e;
  return lock ? setReadOnly(path, true) : base::Error{};
}

base::Error restoreFortnite() {
  if (fortniteRunning()) return base::Error(kRunningMessage);
  const std::string backup = fnBackupPath();
  if (!base::pathExists(backup))
    return base::Error(
        "no backup yet. Tessarune saves one the first time it changes your Fortnite settings");
  const std::string path = fnConfigPath();
  setReadOnly(path, false);
  if (base::Error e = copyFile(backup, path)) return e;
  return base::removeFile(backup);
}

base::Error lockFortnite(bool on) {
  const std::string path = fnConfigPath();
  if (GetFileAttributesW(base::utf16(path).c_str()) == INVALID_FILE_ATTRIBUTES)
    return base::Error("couldn't find Fortnite's settings file");
  return setReadOnly(path, on);
}

}  // namespace games
