// The After hooks of the mouse and keyboard tweaks: make Windows take over the values now in
// the registry at once, after switching on and after switching off.
#pragma once

#include <string>

namespace tweaks {

// Pushes the thresholds, acceleration and (when between 1 and 20) pointer speed.
bool applyMouseFromRegistry();
// Pushes the keyboard repeat speed and delay.
bool applyKeyboardFromRegistry();
// A leading decimal integer of the trimmed text; 0 when there is none.
int leadingNumber(const std::string& text);

}  // namespace tweaks
