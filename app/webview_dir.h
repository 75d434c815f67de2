// The web view's user-data folder, and the clean-up of settings that would move it onto a file.
#pragma once

#include <string>

namespace app {

// Clears this process's WebView2 environment overrides, deletes stored data-folder settings
// that point at a file, and returns the first folder it can make and write to.
std::string webViewDataDir();

// Whether a data-folder setting is unusable: empty after expansion, or naming a file.
bool pointsAtFile(const std::string& value);

}  // namespace app
