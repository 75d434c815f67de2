// A tweak is made of the system layer's pieces: registry changes and saved values, the backup
// store and Windows' tools. The tweak code names them as its own.
#pragma once

#include "system/backups.h"
#include "system/registry.h"
#include "system/tools.h"

namespace tweaks {

using namespace sys;

}  // namespace tweaks
