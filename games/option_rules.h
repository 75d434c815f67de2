// The fullscreen-optimisations flag inside a game's compatibility flags text, which the
// Compatibility tab also writes (run as administrator, DPI overrides …): space-separated flags
// after an optional "~". Free of Windows calls.
#pragma once

#include <string>
#include <string_view>

namespace games {

inline constexpr std::string_view kNoFsoFlag = "DISABLEDXMAXIMIZEDWINDOWEDMODE";

// The text with the flag added after the flags already there; unchanged when it holds it.
std::string withNoFsoFlag(std::string_view text);
// The text without the flag; empty when no other flag remains.
std::string withoutNoFsoFlag(std::string_view text);
// The flag is among the text's flags (ignoring case).
bool hasNoFsoFlag(std::string_view text);

}  // namespace games
