#include "games/minecraft.h"

#include <windows.h>

#include <string_view>

#include "base/files.h"
#include "base/text.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "core/activity.h"
#include "games/roblox.h"
#include "games/running.h"
#include "games/user_file.h"

namespace games {

namespace {

bool javaRunning() {
  return procRunning({"javaw.exe", "java.exe"});
}

struct mcOption {
  std::string_view key;
  std::string_view potato;
  std::string_view clear;
};

// The lines written, exactly as they stand in the file.
constexpr mcOption kOptions[] = {
    {"graphicsMode", "0", "0"},
    {"renderDistance", "4", "8"},
    {"simulationDistance", "5", "5"},
    {"particles", "2", "1"},
    {"entityShadows", "false", "false"},
    {"enableVsync", "false", "false"},
    {"renderClouds", "\"false\"", "\"false\""},
    {"biomeBlendRadius", "0", "0"},
    {"mipmapLevels", "0", "0"},
    {"ao", "false", "false"},
    {"entityDistanceScaling", "0.5", "0.75"},
    {"fancyGraphics", "false", "false"},
    {"menuBackgroundBlurriness", "0", "0"},
    {"chunkSectionFadeInTime", "0", "0"},
};

const mcOption* optionFor(std::string_view key) {
  for (const mcOption& option : kOptions)
    if (option.key == key) return &option;
  return nullptr;
}

}  // namespace

std::string mcOptionsPath() {
  return base::joinPath(base::getEnv("APPDATA"), ".minecraft\\options.txt");
}

std::string mcBackupPath() {
  return base::joinPath(potatoDir(), "minecraft-options.txt");
}

std::string mcOptionsFor(const std::string& text, const std::string& level) {
  const bool clear = level == "clear";
  std::string lf;
  lf.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
  std::vector<std::string> lines = base::split(lf, '\n');
  for (std::string& line : lines) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const mcOption* option = optionFor(std::string_view(line).substr(0, colon));
    if (!option) continue;
    const std::string_view current = std::string_view(line).substr(colon + 1);
    std::string_view value = clear ? option->clear : option->potato;
    // A setting stored as a number keeps being one.
    if ((value == "true" || value == "false") && current != "true" && current != "false")
      value = value == "true" ? "1" : "0";
    line.replace(colon + 1, std::string::npos, value);
  }
  return base::join(lines, "\n");
}

base::Error applyMinecraft(const std::string& level) {
  const std::string path = mcOptionsPath();
  auto read = base::readFileItself(path);
  if (read.error == base::linkRefused(path)) return read.error;
  if (!read.ok() || read.value.missing)
    return base::Error(
        "Minecraft's settings weren't found. Open Minecraft Java Edition once, then try again");
  if (javaRunning())
    return base::Error(
        "close Minecraft first. It saves its settings when it closes and would undo the change");
  const std::string& text = read.value.data;
  const std::string backup = mcBackupPath();
  // The backup is the very bytes read above, so it is what the new text was made from.
  const bool fresh = !base::pathExists(backup);
  if (fresh && base::writeFileAtomic(backup, text, kUserFile))
    return base::Error("couldn't back up Minecraft's settings, so nothing was changed");
  if (base::Error e = base::writeFileAtomic(path, mcOptionsFor(text, level), kUserFile)) {
    // Nothing changed, so nothing is left to restore.
    if (fresh) DeleteFileW(base::utf16(backup).c_str());
    return e;
  }
  core::logActivity("Potato graphics", "Applied to Minecraft");
  return {};
}

base::Error restoreMinecraft() {
  const std::string backup = mcBackupPath();
  if (!base::pathExists(backup)) return {};
  if (javaRunning()) return base::Error("close Minecraft first, then restore");
  if (base::Error e = copyFile(backup, mcOptionsPath())) return e;
  if (!DeleteFileW(base::utf16(backup).c_str())) return base::lastError();
  core::logActivity("Potato graphics", "Restored Minecraft's original settings");
  return {};
}

}  // namespace games
