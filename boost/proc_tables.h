// The built-in process lists: which processes are system-critical, which are known apps,
// background helpers, games, anti-cheats and launchers. All names are lower-case exe names.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace boost {

struct appInfo {
  std::string name;  // display name
  std::string
      kind;  // "browser", "chat", "launcher", "game", "media", "sync", "windows", "recording"
  bool suggest = false;  // pre-ticked in the close dialog
};

// Names that no app-closing operation closes.
const std::set<std::string, std::less<>>& neverClose();
// Names that a boost never picks; a different and shorter list than neverClose.
const std::set<std::string, std::less<>>& boostSpared();
const std::map<std::string, appInfo, std::less<>>& knownApps();
// Background helpers that are safe to close, with their labels; an empty label marks a name
// that is known but never closed by name.
const std::map<std::string, std::string, std::less<>>& helperLabels();
// Substrings of the lower-case full image path that closeEverythingElse leaves open.
const std::vector<std::string>& keepOpenPatterns();
// Substrings of the lower-case full image path that mark a game, anti-cheat or launcher.
const std::vector<std::string>& gamePatterns();

// Convenience look-ups: null when the name is not in the table.
const appInfo* knownApp(std::string_view base);
// The helper's label when it has a non-empty one, else empty.
std::string helperLabel(std::string_view name);

}  // namespace boost
