// The three per-game switches that Windows applies when the game starts: high CPU priority,
// the high-performance GPU and fullscreen optimisations off. Each is one registry value whose
// earlier state is kept in the backup store under "game:" + option + ":" + lower-cased exe
// path, so that switching it off puts back exactly what was there.
#pragma once

#include <optional>
#include <string>

#include "base/error.h"
#include "system/registry.h"

namespace games {

// The value an option writes for the exe (its full path as given); nothing for an unknown
// option key ("priority", "gpu" or "nofso").
std::optional<sys::RegChange> optionChange(const std::string& exe, const std::string& option);

std::string optionBackupKey(const std::string& exe, const std::string& option);

// Which options are on for the exe, read from the registry; a missing value reads as off.
struct optionStates {
  bool priority = false;
  bool gpu = false;
  bool noFso = false;
};
optionStates readOptions(const std::string& exe);

// The program holds the before-state of this option for this game, so switching it off puts
// something back.
bool optionBackedUp(const std::string& exe, const std::string& option);

// Switches one option of the game on or off. Switching on needs the exe; switching off does
// not, so the options of a game that was uninstalled or moved can still be put back.
base::Error setGameOption(const std::string& exe, const std::string& option, bool on);

}  // namespace games
