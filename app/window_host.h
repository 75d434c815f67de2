// Chooses and makes the window host: the embedded web view on Windows, the loopback bridge
// under Wine, where the web view cannot run.
#pragma once

#include <memory>

#include "app/native_window.h"
#include "app/shell.h"

namespace app {

// Whether ntdll is Wine's (it exports wine_get_version).
bool runningUnderWine();

// The window with the page host inside it, or null when it cannot be made.
std::unique_ptr<WindowShell> createWindowShell(const WindowOptions& options);

}  // namespace app
