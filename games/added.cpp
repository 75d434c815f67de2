#include "games/added.h"

#include <algorithm>

#include "base/text.h"
#include "core/settings.h"
#include "system/dialog.h"
#include "games/options.h"

namespace games {

base::Result<std::string> addGame(HWND__* owner) {
  const sys::dialogAnswer chosen =
      sys::fileDialog(owner, false, "Choose a game's .exe", "Programs (*.exe)|*.exe", "exe", "");
  if (!chosen.ok) return {"", {}};
  const auto extra = core::settingsSnapshot().extraGames;
  if (extra && std::any_of(extra->begin(), extra->end(), [&](const std::string& exe) {
        return base::equalFold(exe, chosen.path);
      }))
    return {chosen.path, {}};
  base::Error saved = core::updateSettings([&](core::appSettings& s) {
    if (!s.extraGames) s.extraGames.emplace();
    s.extraGames->push_back(chosen.path);
  });
  return {chosen.path, saved};
}

base::Error removeGame(const std::string& exe) {
  // The options are switched off even when the exe is gone; any that cannot be is reported.
  base::Error first;
  for (const char* option : {"priority", "gpu", "nofso"}) {
    if (!optionBackedUp(exe, option)) continue;
    if (base::Error e = setGameOption(exe, option, false); e && !first)
      first = base::Error(std::string("couldn't turn off ") + option + ": " + e.message());
  }
  base::Error saved = core::updateSettings([&](core::appSettings& s) {
    if (!s.extraGames) return;
    std::erase_if(*s.extraGames,
                  [&](const std::string& entry) { return base::equalFold(entry, exe); });
  });
  return first ? first : saved;
}

}  // namespace games
