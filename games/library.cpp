#include "games/library.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <map>
#include <set>

#include "base/files.h"
#include "base/folders.h"
#include "base/text.h"
#include "games/known_games.h"
#include "system/procs.h"
#include "core/settings.h"
#include "games/glob.h"
#include "games/options.h"
#include "system/registry.h"

namespace games {

namespace {

// The list being built: each exe once, compared in lower case.
class gameList {
 public:
  void add(std::string name, std::string exe, const char* source) {
    if (exe.empty() || !base::pathExists(exe) || !seen_.insert(base::lower(exe)).second) return;
    games_.push_back(game{std::move(name), std::move(exe), source});
  }
  std::vector<game>& games() { return games_; }

 private:
  std::vector<game> games_;
  std::set<std::string> seen_;
};

void addEpicGames(gameList& list) {
  auto known = base::knownFolder(FOLDERID_ProgramData);
  if (!known.ok()) return;
  const std::string& programData = known.value;
  const std::string manifests =
      base::joinPath(programData, "Epic\\EpicGamesLauncher\\Data\\Manifests\\*.item");
  for (const foundFile& file : glob(manifests)) {
    if (file.dir) continue;
    auto text = base::readFile(file.path);
    if (!text.ok()) continue;
    if (auto entry = epicManifest(text.value)) list.add(entry->name, entry->exe, "Epic Games");
  }
}

void addRoblox(gameList& list) {
  const std::string localAppData = base::getEnv("LOCALAPPDATA");
  if (localAppData.empty()) return;
  std::vector<foundFile> players =
      glob(base::joinPath(localAppData, "Roblox\\Versions\\*\\RobloxPlayerBeta.exe"));
  std::vector<std::pair<uint64_t, std::string>> byTime;
  for (const foundFile& player : players) byTime.emplace_back(modTime(player.path), player.path);
  // Newest first; equal times keep the folders' name order.
  std::stable_sort(byTime.begin(), byTime.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  if (!byTime.empty()) list.add("Roblox", byTime.front().second, "Roblox");
}

// Some folder from below `from` down to `to` is a link (or missing).
bool linkOnTheWay(const std::string& from, const std::string& to) {
  for (std::string folder = to; folder.size() > from.size();) {
    if (sys::isLinkOrMissing(folder)) return true;
    const std::string up = base::dirOf(folder);
    if (up.size() >= folder.size()) break;
    folder = up;
  }
  return false;
}

void addSteamGames(gameList& list) {
  for (const std::string& library : steamLibraries()) {
    const std::string apps = base::joinPath(library, "steamapps");
    for (const foundFile& manifest : glob(base::joinPath(apps, "appmanifest_*.acf"))) {
      const acfFields fields = parseACF(manifest.path);
      if (fields.name.empty() || fields.installDir.empty()) continue;
      if (base::lower(fields.name).find("redistributable") != std::string::npos) continue;
      // The manifest is the user's to write: its folder must stay inside this library.
      if (!installDirInsideLibrary(fields.installDir)) continue;
      const std::string folder = base::joinPath(base::joinPath(apps, "common"), fields.installDir);
      if (linkOnTheWay(apps, folder)) continue;
      list.add(fields.name, guessExe(folder), "Steam");
    }
  }
}

void addExtraGames(gameList& list) {
  const auto extra = core::settingsSnapshot().extraGames;
  if (!extra) return;
  for (const std::string& exe : *extra) list.add(base::fileStem(exe), exe, "Added by you");
}

// The games found, before their options and running state are looked at.
std::vector<game> findGames() {
  gameList list;
  addEpicGames(list);
  addRoblox(list);
  addSteamGames(list);
  addExtraGames(list);
  return std::move(list.games());
}

}  // namespace

std::vector<game> detectGames() {
  std::vector<game> games = findGames();

  std::set<std::string, std::less<>> running;
  for (const sys::procRow& row : sys::snapshotProcs()) running.insert(row.name);
  for (game& g : games) {
    const optionStates states = readOptions(g.exe);
    g.priority = states.priority;
    g.gpu = states.gpu;
    g.noFso = states.noFso;
    g.running = running.count(base::lower(base::baseName(g.exe))) > 0;
  }
  sortGames(games);
  return games;
}

std::string runningGame() {
  // The library in its listed order; options and running state play no part here.
  std::vector<game> games = findGames();
  sortGames(games);
  std::map<std::string, std::string, std::less<>> byFile;
  for (const game& g : games) byFile[base::lower(base::baseName(g.exe))] = g.name;
  const auto& known = knownGames();
  // Only a game of this session and account: another account's game never boosts this one.
  for (const sys::procRow& row : sys::otherProcs()) {
    if (auto it = known.find(row.name); it != known.end()) return it->second;
    if (auto it = byFile.find(row.name); it != byFile.end()) return it->second;
  }
  return {};
}

std::vector<std::string> steamLibraries() {
  std::string first = sys::textOf(sys::readValue("HKCU", "Software\\Valve\\Steam", "SteamPath"));
  if (first.empty()) return {};
  std::replace(first.begin(), first.end(), '/', '\\');
  std::vector<std::string> libraries = {first};
  auto vdf = base::readFile(base::joinPath(first, "steamapps\\libraryfolders.vdf"));
  if (!vdf.ok()) return libraries;
  for (std::string& folder : vdfLibraryPaths(vdf.value))
    if (!base::equalFold(folder, first)) libraries.push_back(std::move(folder));
  return libraries;
}

acfFields parseACF(const std::string& path) {
  auto text = base::readFile(path);
  return text.ok() ? parseACFText(text.value) : acfFields{};
}

std::string guessExe(const std::string& installFolder) {
  // The exes directly inside, then one folder down, then two, each level in path order: the
  // order of folder\*.exe, folder\*\*.exe and folder\*\*\*.exe, listing each folder once.
  // Only when those hold no candidate, three folders down, where games such as Counter-Strike 2
  // keep theirs (game\bin\win64\cs2.exe). Links are never followed.
  if (sys::isLinkOrMissing(installFolder)) return "";
  std::string best;
  uint64_t bestSize = 0;
  std::vector<std::string> level = {installFolder};
  for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
    if (depth == 3 && !best.empty()) break;
    std::vector<std::string> next;
    for (const std::string& folder : level) {
      for (const foundFile& entry : listFolder(folder, "*")) {
        if (entry.dir) {
          if (depth < 3) next.push_back(entry.path);
          continue;
        }
        if (!wildcardMatch("*.exe", base::baseName(entry.path))) continue;
        if (notTheGame(base::baseName(entry.path)) || entry.size <= bestSize) continue;
        best = entry.path;
        bestSize = entry.size;
      }
    }
    level = std::move(next);
  }
  return best;
}

}  // namespace games
