// What a fresh Windows installation holds at a registry location, for switching off a
// registry tweak that has no saved state.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"
#include "tweaks/system_names.h"

namespace tweaks {

struct defVal {
  std::string kind;  // "dword", "sz" or "delete"
  uint32_t dw = 0;
  std::string sz;

  bool operator==(const defVal&) const = default;
};

// Only the change's path and name matter, compared without regard to case.
defVal windowsDefault(const RegChange& change);

// Writes the default of the change's location, or deletes the value.
base::Error applyDefault(const RegChange& change);

}  // namespace tweaks
