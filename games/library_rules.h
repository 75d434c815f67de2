// The game library's decisions over text, kept free of Windows calls: reading the launchers'
// manifest files, recognising a Steam library, telling a game's exe from its helpers, and the
// order of the list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace games {

// One row of the "games" list.
struct game {
  std::string name;
  std::string exe;     // full path, letter case as found
  std::string source;  // "Epic Games", "Steam", "Roblox" or "Added by you"
  bool priority = false;
  bool gpu = false;
  bool noFso = false;
  bool running = false;
};
TESSARUNE_RECORD(game, name, exe, source, priority, gpu, noFso, running)

// What an Epic Games .item manifest names: the display name and the exe that starts the game
// (Fortnite's launcher replaced by the game client beside it). Nothing when the text is not a
// JSON object of text fields or lacks the install folder or the launch exe.
struct epicEntry {
  std::string name;
  std::string exe;
};
std::optional<epicEntry> epicManifest(std::string_view text);

// The "name" and "installdir" of a Steam app manifest; both empty when absent.
struct acfFields {
  std::string name;
  std::string installDir;
};
acfFields parseACFText(std::string_view text);

// The library folders a Steam libraryfolders.vdf lists, in file order: every line that holds
// exactly the quoted key "path" and a quoted, non-empty value. Quoted text may hold white
// space and the escapes \\ and \".
std::vector<std::string> vdfLibraryPaths(std::string_view text);

// Whether a manifest's install folder names a folder inside the library's common folder: not
// empty, not absolute (no drive, no leading backslash) and no ".." element.
bool installDirInsideLibrary(std::string_view installDir);

// Whether an exe is an installer, crash reporter, anti-cheat service or the like rather than
// the game, by its file name.
bool notTheGame(std::string_view fileName);

// Whether a file name matches a pattern of * (any run of characters) and ? (one character),
// ignoring letter case as Windows does.
bool wildcardMatch(std::string_view pattern, std::string_view name);

// By name in byte order; games with equal names keep their order.
void sortGames(std::vector<game>& list);

}  // namespace games
