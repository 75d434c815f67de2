// Full-screen switching of the program's window; window thread only.
#pragma once

struct HWND__;

namespace app {

// Enters or leaves full screen; a request that matches the current state changes nothing.
// Returns the full-screen flag after the switch.
bool switchFullscreen(HWND__* window, bool on);

}  // namespace app
