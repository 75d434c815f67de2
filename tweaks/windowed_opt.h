// The program's entry in the DirectX global settings text (windowed-game optimisations):
// entries of the form name=value, each ended by a semicolon, that other software also writes.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "tweaks/system_names.h"

namespace tweaks {

inline constexpr const char* kDirectXPrefsPath = "Software\\Microsoft\\DirectX\\UserGpuPreferences";
inline constexpr const char* kDirectXGlobalSettings = "DirectXUserGlobalSettings";

// The text with SwapEffectUpgradeEnable=1 merged in: entries trimmed, empty ones dropped, an
// existing entry of that name replaced in place, otherwise the entry appended.
std::string withWindowedOpt(std::string_view text);
// The text without any SwapEffectUpgradeEnable entry; empty when nothing else remains.
std::string withoutWindowedOpt(std::string_view text);

// Removes only the program's entry from the stored text, deleting the value when nothing
// else remains.
base::Error removeWindowedOpt();
// Puts back the entry as the saved value held it (or removes the program's entry when it held
// none), keeping every other entry as it stands now: other programs may have added theirs since.
base::Error restoreWindowedOpt(const SavedValue& before);

}  // namespace tweaks
