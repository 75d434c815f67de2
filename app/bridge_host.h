// The window host used where the embedded web view is not available: the real program window,
// with the page served to an outside browser over the loopback bridge.
#pragma once

#include <memory>

#include "app/native_window.h"
#include "app/shell.h"

namespace app {

// Null when the window or the bridge cannot be made.
std::unique_ptr<WindowShell> createBridgeHost(const WindowOptions& options);

}  // namespace app
