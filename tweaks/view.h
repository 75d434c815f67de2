// What the page receives for one tweak.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "tweaks/scope.h"
#include "tweaks/tweak.h"

namespace tweaks {

struct tweakView {
  std::string id;
  std::string name;
  std::string desc;
  std::string note;
  int cat = 0;
  bool recommended = false;
  bool on = false;
  bool backed = false;
  bool available = false;
  bool advanced = false;
  bool needsAdmin = false;
  // Why the tweak's values do nothing on this PC ("No effect on Windows 11 Home", "Windows'
  // default"); presets and the other bulk paths skip a tweak that has one.
  std::string noEffect;
  std::string limits;     // what holds back the part that does act here
  std::string source;     // the documented name of the setting; empty when none was found
  std::string sourceUrl;  // where Microsoft documents it
};
TESSARUNE_RECORD(tweakView, id, name, desc, note, cat, recommended, on, backed, available, advanced,
                 needsAdmin, noEffect, limits, source, sourceUrl)

// A tweak whose status cannot be told (its probe failed) is shown off and not available.
// The first form reads the Windows release itself.
tweakView toView(const Tweak& tweak);
tweakView toView(const Tweak& tweak, const windowsRelease& release);

// The views of all the tweaks, in their order. Tweaks with a status function ask their tools
// at the same time, each tool run once for all the tweaks that read it.
std::vector<tweakView> toViews(const std::vector<Tweak>& tweaks);

}  // namespace tweaks
