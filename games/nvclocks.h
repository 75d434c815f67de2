// The NVIDIA display adapters in the registry: the card's name, and the switch that keeps the
// driver's clocks up ("DisableDynamicPstate" = 1 under every NVIDIA adapter key, read by the
// driver when Windows starts), with its before-state kept under "nv:pstate".
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace games {

inline constexpr const char* kDisplayClass =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";
inline constexpr const char* kPstateBackup = "nv:pstate";
inline constexpr const char* kNoAdapterKey =
    "couldn't find the NVIDIA card's driver settings in the registry, so the GPU clocks weren't "
    "changed";

// The paths (under HKLM) of the NVIDIA adapter keys, in enumeration order.
std::vector<std::string> nvDisplayKeys();
// The first non-empty "DriverDesc" among them, else "NVIDIA graphics card".
std::string nvGPUName();
// Every NVIDIA adapter key (and there is one) has "DisableDynamicPstate" = 1.
bool nvPstateOn();
// On: backs the values up once, then writes 1 under every key. Off: puts the backed-up values
// back and drops the backup once all of them are back.
base::Error nvSetPstate(bool on);

}  // namespace games
