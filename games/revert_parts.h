// The games' shares of putting everything back: per-game options, the games' own settings
// files, and the NVIDIA driver settings.
#pragma once

#include "base/revert_part.h"

namespace games {

base::revertPart optionsRevertPart();
// Fortnite's settings file (or its read-only lock), then the low-spec Roblox and Minecraft files.
base::revertPart filesRevertPart();
base::revertPart nvidiaRevertPart();

}  // namespace games
