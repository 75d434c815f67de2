// The tweaks' share of putting everything back: tweaks with a saved backup go back to it, and
// tweaks that are on without one are reset to Windows' defaults.
#pragma once

#include <string>

#include "base/revert_part.h"

namespace tweaks {

// The ids that are on in a fresh Windows: being on is no change of ours for them.
bool stockOn(const std::string& id);

base::revertPart tweaksRevertPart();

}  // namespace tweaks
