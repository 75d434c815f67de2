// Network interfaces and adapters of the test's own in the registry, removed afterwards.
#pragma once

#include <string>
#include <vector>

namespace tweaktest {

class FakeNetwork {
 public:
  FakeNetwork() = default;
  ~FakeNetwork();
  FakeNetwork(const FakeNetwork&) = delete;
  FakeNetwork& operator=(const FakeNetwork&) = delete;

  // An interface key with the given address texts (empty text: value left out).
  std::string addInterface(const std::string& guid, const std::string& dhcp,
                           const std::string& fixed);
  // An adapter settings key bound to the interface, holding the given properties as "1".
  std::string addAdapter(const std::string& sub, const std::string& interfaceGuid,
                         const std::vector<std::string>& properties);

 private:
  std::vector<std::string> keys_;
};

// The given service keys under HKLM\SYSTEM\CurrentControlSet\Services, made with the start
// type when missing and removed afterwards (keys that were there are left alone).
class FakeServices {
 public:
  explicit FakeServices(const std::vector<std::string>& names, unsigned start = 3);
  ~FakeServices();
  FakeServices(const FakeServices&) = delete;
  FakeServices& operator=(const FakeServices&) = delete;

 private:
  std::vector<std::string> made_;
};

std::string servicePath(const std::string& name);

}  // namespace tweaktest
