#include "tweaks/computed.h"

#include <set>

#include "base/text.h"
#include "system/procs.h"
#include "system/interfaces.h"
#include "tweaks/windowed_opt.h"

namespace tweaks {

namespace {

constexpr const char* kControlPath = "SYSTEM\\CurrentControlSet\\Control";
constexpr const char* kSplitThreshold = "SvcHostSplitThresholdInKB";

uint64_t installedMemoryKiB() {
  return sys::memNumbers().first / 1024;
}

}  // namespace

std::vector<std::string> activeAdapterKeys() {
  std::set<std::string> active;
  for (const std::string& guid : sys::activeInterfaces()) active.insert(base::lower(guid));
  std::vector<std::string> keys;
  for (const std::string& sub : subKeys("HKLM", kAdapterClassPath)) {
    const std::string path = std::string(kAdapterClassPath) + "\\" + sub;
    const std::string id = base::lower(readValue("HKLM", path, "NetCfgInstanceId").SZ);
    if (!id.empty() && active.count(id)) keys.push_back(path);
  }
  return keys;
}

// Drivers keep most properties as text, some as numbers; each is rewritten in its own type, so
// that the driver still reads it. A property of any other type is left alone.
std::vector<RegChange> adapterPropertyChanges(const std::vector<std::string>& properties) {
  std::vector<RegChange> changes;
  for (const std::string& key : activeAdapterKeys())
    for (const std::string& property : properties) {
      const SavedValue v = readValue("HKLM", key, property);
      if (!v.Existed) continue;
      if (v.Type == kRegDword) changes.push_back(dw("HKLM", key, property, 0));
      if (isText(v)) changes.push_back(sz("HKLM", key, property, "0"));
    }
  return changes;
}

std::vector<RegChange> windowedOptChanges() {
  const std::string current = readValue("HKCU", kDirectXPrefsPath, kDirectXGlobalSettings).SZ;
  return {sz("HKCU", kDirectXPrefsPath, kDirectXGlobalSettings, withWindowedOpt(current))};
}

std::vector<RegChange> nagleChanges() {
  std::vector<RegChange> changes;
  for (const std::string& guid : sys::activeInterfaces()) {
    changes.push_back(dw("HKLM", sys::interfaceKey(guid), "TcpAckFrequency", 1));
    changes.push_back(dw("HKLM", sys::interfaceKey(guid), "TCPNoDelay", 1));
  }
  return changes;
}

std::vector<RegChange> dnsChanges() {
  std::vector<RegChange> changes;
  for (const std::string& guid : sys::activeInterfaces())
    changes.push_back(sz("HKLM", sys::interfaceKey(guid), "NameServer", "1.1.1.1,1.0.0.1"));
  return changes;
}

std::vector<RegChange> adapterPowerSaving() {
  std::vector<RegChange> changes;
  for (const std::string& key : activeAdapterKeys())
    changes.push_back(dw("HKLM", key, "PnPCapabilities", 24));
  return changes;
}

uint32_t svcHostThreshold(uint64_t memoryKiB) {
  const uint64_t value = memoryKiB + 1048576;
  return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

std::vector<RegChange> svcHostChanges() {
  return {dw("HKLM", kControlPath, kSplitThreshold, svcHostThreshold(installedMemoryKiB()))};
}

bool svcHostIsOn() {
  const SavedValue v = readValue("HKLM", kControlPath, kSplitThreshold);
  return v.Existed && v.Type == kRegDword && v.DW >= installedMemoryKiB();
}

}  // namespace tweaks
