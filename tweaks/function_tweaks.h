// The behaviours of the tweaks that are not (only) registry values: power plans and settings,
// boot options, scheduled tasks, hibernation, memory compression, reserved storage and the
// classic context menu. The catalogue takes them from here by id.
#pragma once

#include <string>

#include "tweaks/tweak.h"

namespace tweaks {

struct FunctionBehaviours {
  ApplyFunc apply;
  UndoFunc undo;
  StatusFunc status;
};

// The ids of the function-backed tweaks, in catalogue order: powerplan, hibernate,
// classicmenu, coreparking, minproc, boostmode, usbsuspend, pcieaspm, diskidle, dyntick,
// memcompress, reservedstorage, telemtasks. All three behaviours are set for each of them.
FunctionBehaviours functionBehaviours(const std::string& id);

}  // namespace tweaks
