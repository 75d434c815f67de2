// Registry tweaks whose changes are worked out on every call: they live under each network
// interface or adapter of this PC, depend on the installed memory, or are merged into a text
// other software also writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tweaks/system_names.h"

namespace tweaks {

inline constexpr const char* kAdapterClassPath =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e972-e325-11ce-bfc1-08002be10318}";

// The settings keys (under HKLM) of the network adapters whose interface is active.
std::vector<std::string> activeAdapterKeys();
// For each active adapter, the listed properties it already has, set to 0: as the text "0",
// or as the number where the property is stored as a DWORD.
std::vector<RegChange> adapterPropertyChanges(const std::vector<std::string>& properties);

std::vector<RegChange> windowedOptChanges();
std::vector<RegChange> nagleChanges();
std::vector<RegChange> dnsChanges();
std::vector<RegChange> adapterPowerSaving();

// The service-host split threshold: installed memory in KiB plus one GiB, capped at 32 bits.
uint32_t svcHostThreshold(uint64_t memoryKiB);
std::vector<RegChange> svcHostChanges();
// On when the stored threshold is at least the installed memory in KiB.
bool svcHostIsOn();

}  // namespace tweaks
