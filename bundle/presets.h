// The presets: named bundles of tweak ids, computed from the catalogue each time.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "tweaks/tweak.h"

namespace bundle {

struct preset {
  std::string id;
  std::string name;
  std::string desc;
  std::vector<std::string> tweaks;
};
TESSARUNE_RECORD(preset, id, name, desc, tweaks)

// The seven presets, in their fixed order, for this catalogue. Each list holds an id once, at
// its first place.
std::vector<preset> presetsOf(const std::vector<tweaks::Tweak>& catalogue);
std::vector<preset> presets();

}  // namespace bundle
