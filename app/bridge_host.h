// The window host used where the embedded web view is not available: the real program window,
// with the page served to an outside browser over the loopback bridge. Its address is published
// (the bridge-url file, standard output under Wine, the default browser) as run() starts, once
// the page, its scripts and the bound functions are in place. The window, which only says where
// the page is, opens right after: the page never waits for it, and a call that arrives first
// waits in the window's queue until the message loop runs.
#pragma once

#include "app/window_host.h"

namespace app {

struct BridgeHostOptions {
  bool openBrowser = true;  // open the address in the default browser once published
};

MadeShell createBridgeHost(const WindowOptions& options, BridgeHostOptions hostOptions = {});

}  // namespace app
