// The registry changes of the tweaks whose values are a fixed table kept apart from the rest
// of the catalogue, in plain text so that every value is open to review.
#pragma once

#include <string>
#include <vector>

#include "tweaks/system_names.h"

namespace tweaks {

// The list stored for the id; empty when the table has none.
std::vector<RegChange> sealedChanges(const std::string& id);

}  // namespace tweaks
