// The ordered list of every tweak, built once from the catalogue and read-only afterwards.
#pragma once

#include <string>
#include <vector>

#include "tweaks/tweak.h"

namespace tweaks {

const std::vector<Tweak>& tweakList();
// The first tweak with exactly this id, or null.
const Tweak* findTweak(const std::string& id);

// Replaces the list; only for tests, before any other thread reads it.
void setTweakList(std::vector<Tweak> list);

}  // namespace tweaks
