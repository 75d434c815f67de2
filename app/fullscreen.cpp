#include "app/fullscreen.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace app {

namespace {

// The window placement followed by a device rectangle: 60 bytes, and its length field says so.
struct SavedPlacement {
  WINDOWPLACEMENT placement;
  RECT device;
};
static_assert(sizeof(SavedPlacement) == 60);

constexpr LONG_PTR kFrameBits = 0x00CF0000;  // caption, system menu, sizing frame, min/max boxes

bool fullscreen = false;
SavedPlacement saved;

}  // namespace

bool switchFullscreen(HWND window, bool on) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  if (on && !fullscreen) {
    std::memset(&saved, 0, sizeof saved);
    saved.placement.length = sizeof(SavedPlacement);
    GetWindowPlacement(window, &saved.placement);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    SetWindowLongPtrW(window, GWL_STYLE, style & ~kFrameBits);
    const RECT& r = monitor.rcMonitor;
    SetWindowPos(window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    fullscreen = true;
  } else if (!on && fullscreen) {
    SetWindowLongPtrW(window, GWL_STYLE, style | kFrameBits);
    SetWindowPlacement(window, &saved.placement);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    fullscreen = false;
  }
  return fullscreen;
}

}  // namespace app
