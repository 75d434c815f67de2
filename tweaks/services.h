// Service tweaks: each disables one service or a small group by setting its start type.
#pragma once

#include <string>
#include <vector>

#include "tweaks/tweak.h"

namespace tweaks {

inline constexpr const char* kServicesPath = "SYSTEM\\CurrentControlSet\\Services";

// Start = 4 for each listed service that is installed, in list order.
std::vector<RegChange> serviceChanges(const std::vector<std::string>& services);

// Every service a service tweak names, installed or not; empty for other ids.
std::vector<std::string> listedServices(const std::string& id);

// The services whose start value the tweak's current changes set, in change order.
std::vector<std::string> serviceNamesOf(const Tweak& tweak);

}  // namespace tweaks
