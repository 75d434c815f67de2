// The catalogue: every tweak in its fixed order, with its texts and where its changes come from.
#pragma once

#include <vector>

#include "tweaks/tweak.h"

namespace tweaks {

std::vector<Tweak> buildCatalogue();

}  // namespace tweaks
