// Putting back everything the program has changed: the preview that counts it, and the run
// that does it, feature by feature, in a fixed order.
#pragma once

#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "base/revert_part.h"

namespace bundle {

base::revertPreview previewRevert();

// Never fails as a whole: every item's failure is a row with ok false, and the rest still run.
std::vector<base::result> revertEverything();

}  // namespace bundle
