#include "tests/support/adapters.h"

#include <windows.h>

#include "system/interfaces.h"
#include "tests/support/registry.h"
#include "tweaks/computed.h"
#include "tweaks/services.h"

namespace tweaktest {

FakeNetwork::~FakeNetwork() {
  for (const std::string& key : keys_) rawDeleteTree("HKLM", key);
}

std::string FakeNetwork::addInterface(const std::string& guid, const std::string& dhcp,
                                      const std::string& fixed) {
  const std::string key = std::string(sys::kInterfacesPath) + "\\" + guid;
  rawDeleteTree("HKLM", key);
  keys_.push_back(key);
  rawWriteDword("HKLM", key, "EnableDHCP", 1);
  if (!dhcp.empty()) rawWriteText("HKLM", key, "DhcpIPAddress", REG_SZ, dhcp);
  if (!fixed.empty()) rawWriteText("HKLM", key, "IPAddress", REG_SZ, fixed);
  return key;
}

std::string FakeNetwork::addAdapter(const std::string& sub, const std::string& interfaceGuid,
                                    const std::vector<std::string>& properties) {
  const std::string key = std::string(tweaks::kAdapterClassPath) + "\\" + sub;
  rawDeleteTree("HKLM", key);
  keys_.push_back(key);
  rawWriteText("HKLM", key, "NetCfgInstanceId", REG_SZ, interfaceGuid);
  for (const std::string& p : properties) rawWriteText("HKLM", key, p, REG_SZ, "1");
  return key;
}

std::string servicePath(const std::string& name) {
  return std::string(tweaks::kServicesPath) + "\\" + name;
}

FakeServices::FakeServices(const std::vector<std::string>& names, unsigned start) {
  for (const std::string& name : names) {
    if (rawKeyExists("HKLM", servicePath(name))) continue;
    rawWriteDword("HKLM", servicePath(name), "Start", start);
    made_.push_back(name);
  }
}

FakeServices::~FakeServices() {
  for (const std::string& name : made_) rawDeleteTree("HKLM", servicePath(name));
}

}  // namespace tweaktest
