// The system's open and save dialogs, for letting the user pick a file.
#pragma once

#include <functional>
#include <string>

struct HWND__;

namespace sys {

struct dialogAnswer {
  std::string path;
  bool ok = false;
};

// Shows the dialog owned by `owner` (null for none) and waits until the user closes it. The
// filter lists "label|pattern" pairs separated by "|"; defaultExt may be empty. A cancelled
// or failed dialog gives an empty path and ok false. The dialog runs on a thread of its own
// that owns its COM apartment, whatever the calling thread has set up.
dialogAnswer fileDialog(HWND__* owner, bool save, const std::string& title,
                        const std::string& filter, const std::string& defaultExt,
                        const std::string& initialName);

// fileDialog as the shell hands it to the code that asks the user for a file, with its owner
// window bound: (save, title, filter, defaultExt, initialName).
using FileDialog =
    std::function<dialogAnswer(bool save, const std::string& title, const std::string& filter,
                               const std::string& defaultExt, const std::string& initialName)>;
FileDialog dialogOwnedBy(HWND__* owner);

}  // namespace sys
