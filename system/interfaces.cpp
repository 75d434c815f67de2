#include "system/interfaces.h"

#include "system/registry.h"

namespace sys {

namespace {
bool inUse(const std::string& address) {
  return !address.empty() && address != "0.0.0.0";
}
}  // namespace

bool interfaceActive(const std::string& dhcpAddress, const std::string& fixedAddress) {
  return inUse(dhcpAddress) || inUse(fixedAddress);
}

std::vector<std::string> activeInterfaces() {
  std::vector<std::string> active;
  for (const std::string& guid : sys::subKeys("HKLM", kInterfacesPath)) {
    const std::string path = std::string(kInterfacesPath) + "\\" + guid;
    // Only REG_SZ and REG_EXPAND_SZ carry text; an address of any other type reads as empty.
    const std::string dhcp = sys::readValue("HKLM", path, "DhcpIPAddress").SZ;
    if (inUse(dhcp) || inUse(sys::readValue("HKLM", path, "IPAddress").SZ)) active.push_back(guid);
  }
  return active;
}

}  // namespace sys
