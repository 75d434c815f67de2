// The page actions served by the maintenance folder.
#pragma once

#include "base/action.h"

namespace maint {

base::Reply actionSystem(const base::RawArgs& raw);
base::Reply actionUsage(const base::RawArgs& raw);

}  // namespace maint
