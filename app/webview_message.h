// The messages between the page and the WebView2 host. The page sees the same bound functions
// as over the bridge (invoke, answered through window.__resolve); underneath, each call is one
// web message naming the page load it came from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/shell.h"
#include "base/json.h"

namespace app {

// One message from the page: a load announcing itself (call false), or a call of a bound
// function with its arguments.
struct PageMessage {
  PageLoad load;
  bool call = false;
  std::string name;
  base::Json args;
};

// Reads a message; nothing when it is not one of ours: not a JSON object, a load that is not a
// short non-empty string, or a call without a string name and an array of arguments.
std::optional<PageMessage> parsePageMessage(const std::string& text);

// Whether an address is the one the program's own document has in the web view: the document
// handed over as text is navigated to as an HTML data address and shown as about:blank.
// Navigations to anything else are cancelled, and messages from anything else dropped.
bool ownDocumentAddress(const std::string& address);

// The script that defines each name as a function posting its call to the host. The first such
// script in a document announces the document's load, a fresh random text the others share.
std::string webViewShim(const std::vector<std::string>& names);

}  // namespace app
