// The system timer resolution: asking Windows for its finest timer while the program runs,
// remembered in the settings so that every start asks again.
#pragma once

#include <cstdint>
#include <functional>

#include "base/error.h"
#include "base/json.h"
#include "base/revert_part.h"

namespace boost {

struct timerInfo {
  bool on = false;      // the program holds a granted request
  double current = 0;   // ms, in force system-wide
  double best = 0;      // ms, the finest the system offers
  bool global = false;  // Windows' global timer-resolution mode is on
};
TESSARUNE_RECORD(timerInfo, on, current, best, global)

timerInfo timerStatus();

// Whether the program holds a granted request.
bool timerRequested();

// Asks for the finest resolution (on) or gives the request up (off), then records the switch
// in the settings and the activity log. Only a refused request when switching on is an error;
// nothing changes then.
base::Result<timerInfo> setTimerRes(bool on);

// The same with the request to Windows made by `request` (desired resolution in 100 ns units,
// set flag → status), so that a refusal can be tried.
using timerRequest = std::function<int32_t(uint32_t desired, bool set)>;
base::Result<timerInfo> setTimerResWith(bool on, const timerRequest& request);

// The timer's share of putting everything back: the 0.5 ms request, given up.
base::revertPart timerRevertPart();

}  // namespace boost
