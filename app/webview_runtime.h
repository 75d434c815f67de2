// Finding the WebView2 runtime installed for all users: the version folder the runtime's
// updater names, holding the runtime's library. A runtime installed only for this user is
// recognised but never offered: its files are the user's to change, and this program runs
// elevated.
#pragma once

#include <string>

struct HKEY__;

namespace app {

enum class RuntimeState { found, missing, tooOld, perUserOnly };

struct RuntimeLookup {
  RuntimeState state = RuntimeState::missing;
  std::string version;  // the name of the version folder found (or the per-user "pv")
  std::string folder;   // found: the machine-wide version folder holding the runtime's library
};

// Looks under machine (HKLM in the program) for the version folder that the updater's
// client-state key names ("EBWebView"), then for the one its client key names ("location" and
// "pv"). A folder counts when its name is a version other than 0.0.0.0 and it holds the
// runtime's library; its name, not the registered "pv" (which an update changes before the
// folder is there), is the version, and one below the oldest the host can use is too old. With
// no machine-wide runtime, a usable "pv" under user (HKCU) is a per-user install only.
RuntimeLookup findRuntime(HKEY__* machine, HKEY__* user);

// Whether the program, running elevated, may load the runtime from folder: a folder inside
// Program Files, which only administrators can change. Per-user installs live in folders any
// program of the user can write, so they are never loaded.
bool trustedRuntimeFolder(const std::string& folder);

// Whether a dotted version (up to four numbers) is at least the minimum; false when it is not
// a version.
bool versionAtLeast(const std::string& version, const std::string& minimum);

}  // namespace app
