// The page actions of the tweak engine.
#pragma once

#include "base/action.h"

namespace tweaks {

base::Reply actionTweaks(const base::RawArgs& raw);
base::Reply actionSetTweak(const base::RawArgs& raw);
base::Reply actionApplyMany(const base::RawArgs& raw);
base::Reply actionUndoMany(const base::RawArgs& raw);
base::Reply actionRestartExplorer(const base::RawArgs& raw);

base::Reply actionRestorePoint(const base::RawArgs& raw);

}  // namespace tweaks
