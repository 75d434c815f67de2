// Listing and switching startup entries in the registry.
#include <windows.h>

#include "base/text.h"
#include "maint/startup_items.h"
#include "system/registry.h"

namespace maint {

std::vector<startupItem> listStartup() {
  std::vector<startupItem> items;
  const auto& sources = startupSources();
  for (size_t i = 0; i < sources.size(); ++i) {
    const startupSource& s = sources[i];
    for (const auto& name : sys::valueNames(s.root, s.run)) {
      if (name.empty()) continue;  // the unnamed default value is no entry
      const std::string command = sys::textOf(sys::readValue(s.root, s.run, name));
      const sys::BinaryValue approval = sys::readBinary(s.root, s.approval, name);
      items.push_back({static_cast<int>(i), name, command, s.scope,
                       !approval.found || approvedToStart(approval.bytes)});
    }
  }
  return items;
}

base::Error setStartup(int source, const std::string& name, bool enabled) {
  const auto& sources = startupSources();
  if (source < 0 || source >= static_cast<int>(sources.size()))
    return base::Error("unknown startup location");
  const startupSource& s = sources[source];
  bool listed = false;
  for (const auto& entry : sys::valueNames(s.root, s.run)) listed = listed || entry == name;
  if (!listed)
    return base::Error(base::strf("%s is no longer set to start with Windows", name.c_str()));
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const auto bytes =
      approvalValue(enabled, (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  return sys::writeBinary(s.root, s.approval, name,
                          std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace maint
