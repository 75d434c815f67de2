// Chooses and makes the window host: the embedded web view on Windows, the loopback bridge
// under Wine, where the web view cannot run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/native_window.h"
#include "app/shell.h"
#include "base/error.h"

namespace app {

// Whether ntdll is Wine's (it exports wine_get_version).
bool runningUnderWine();

// Why the window with its page could not be made, as far as what the user is told depends on
// it.
enum class ShellFailure {
  other,           // the error says what failed
  runtimeMissing,  // no WebView2 runtime installed for all users: offer the download page
  runtimeTooOld,   // only one older than the host can use: offer the download page
  runtimePerUser,  // only a per-user runtime, which this elevated program never loads
  runtimeFailed,   // the runtime is installed but did not start; the error says how
  closed,          // the user closed the window while it was starting: nothing to say
};

// The window with the page host inside it, or why it could not be made: the program's own
// words with the system's message, and the kind of failure.
struct MadeShell {
  std::unique_ptr<WindowShell> shell;
  base::Error error;
  ShellFailure failure = ShellFailure::other;
};

enum class HostKind { bridge, webView };

// Wine gets the bridge, as the web view cannot run there; everywhere else the web view, the
// only host whose page stays inside the program. forceWebView (development builds only) picks
// the web view under Wine too.
HostKind chooseHost(bool underWine, bool forceWebView);

// Whether the command line asks for the web view under Wine ("--webview2-host"); always false
// in the release build.
bool webViewForced(const std::vector<std::string>& args);

MadeShell createWindowShell(const WindowOptions& options);

}  // namespace app
