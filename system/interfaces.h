// The network interfaces of this PC as the TCP/IP settings in the registry show them.
#pragma once

#include <string>
#include <vector>

namespace sys {

inline constexpr const char* kInterfacesPath =
    "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";

// The interface's key under HKLM.
inline std::string interfaceKey(const std::string& guid) {
  return std::string(kInterfacesPath) + "\\" + guid;
}

// Whether an interface with these address texts is in use: its DHCP address, or failing
// that its fixed address, is neither empty nor "0.0.0.0".
bool interfaceActive(const std::string& dhcpAddress, const std::string& fixedAddress);

// The GUIDs (subkey names) of the active interfaces, in registry enumeration order.
std::vector<std::string> activeInterfaces();

}  // namespace sys
