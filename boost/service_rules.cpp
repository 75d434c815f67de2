#include "boost/service_rules.h"

#include <map>
#include <numeric>
#include <set>

#include "base/text.h"

namespace boost {

namespace {

boostService entry(std::vector<std::string> names, std::string label, std::string desc,
                   std::string impact, std::string tweak) {
  boostService s;
  s.id = names.front();
  s.Names = std::move(names);
  s.label = std::move(label);
  s.desc = std::move(desc);
  s.impact = std::move(impact);
  s.tweak = std::move(tweak);
  return s;
}

std::vector<boostService> makeFixed() {
  return {
      entry({"DiagTrack"}, "Telemetry", "Sends usage data to Microsoft", "", "telemetry"),
      entry({"dmwappushservice"}, "WAP Push messages", "Device-management push messages", "",
            "svc_wap"),
      entry({"WerSvc"}, "Windows Error Reporting", "Collects and uploads crash reports", "",
            "svc_wer"),
      entry({"PcaSvc"}, "Program Compatibility Assistant",
            "Watches app installs for compatibility issues", "", "svc_pca"),
      entry({"TrkWks"}, "Distributed Link Tracking",
            "Tracks shortcut targets moved across network drives", "", "svc_trk"),
      entry({"diagnosticshub.standardcollector.service"}, "Diagnostics Hub collector",
            "Collects data for developer diagnostics tools", "", "svc_diaghub"),
      entry({"MapsBroker"}, "Downloaded Maps Manager", "Updates offline maps", "", "svc_maps"),
      entry({"RetailDemo"}, "Retail Demo", "Store-display demo mode", "", "svc_retail"),
      entry({"WalletService"}, "Wallet", "Old Microsoft Wallet payments", "", "svc_wallet"),
      entry({"Fax"}, "Fax", "Sends and receives faxes", "", "svc_fax"),
      entry({"RemoteRegistry"}, "Remote Registry", "Remote registry editing over the network", "",
            "svc_remotereg"),
      entry({"NvTelemetryContainer"}, "NVIDIA Telemetry", "Sends usage data to NVIDIA", "",
            "svc_nvtel"),
      entry({"wisvc"}, "Windows Insider", "Delivers Windows preview builds",
            "Insider preview builds stop arriving", "svc_insider"),
      entry({"CscService"}, "Offline Files", "Syncs network-share files for offline use",
            "Offline copies of network files stop syncing", "svc_offline"),
      entry({"StorSvc"}, "Storage Service", "Storage settings and app installs to other drives",
            "Restarts by itself when the Store needs it", ""),
      entry({"SysMain"}, "SysMain (Superfetch)", "Preloads apps into RAM; can cause disk activity",
            "Apps may open a little slower", "svc_sysmain"),
      entry({"WSearch"}, "Windows Search indexing", "Indexes files so search is instant",
            "Searching files and Start is slower", "svc_search"),
      entry({"lfsvc"}, "Geolocation", "Works out your location for apps",
            "Apps can't find your location", "svc_geo"),
      entry({"PhoneSvc"}, "Phone Service", "Phone Link calls", "Phone Link calls stop working",
            "svc_phone"),
      entry({"Spooler", "PrintNotify"}, "Print Spooler", "Sends documents to printers",
            "Printing stops working", "svc_print"),
      entry({"SharedAccess"}, "Internet Connection Sharing",
            "Shares this PC's internet with other devices", "Mobile hotspot stops working",
            "svc_ics"),
      entry({"XblAuthManager", "XblGameSave", "XboxNetApiSvc"}, "Xbox Live services",
            "Sign-in, cloud saves and networking for Xbox app games",
            "Game Pass and Xbox app games can't sign in", "svc_xbox"),
      entry({"CDPSvc"}, "Connected Devices Platform", "Nearby sharing and syncing with your phone",
            "Nearby sharing and Phone Link stop working", "svc_cdp"),
      entry({"WdiServiceHost", "WdiSystemHost", "DPS"}, "Diagnostic Policy Service",
            "Runs Windows troubleshooters and problem detection",
            "Windows troubleshooters stop working", "svc_dps"),
      entry({"iphlpsvc"}, "IP Helper", "IPv6 transition tunnels most home networks don't use", "",
            "svc_iphlp"),
      entry({"upnphost", "SSDPSRV", "FDResPub", "fdPHost"}, "Network discovery",
            "Finds other PCs, printers and media devices on your network",
            "Other PCs and network printers won't show up in File Explorer", "svc_netdisc"),
      entry({"UmRdpService", "TermService", "SessionEnv"}, "Remote Desktop",
            "Lets other computers connect to this one with Remote Desktop",
            "Remote Desktop into this PC stops working", "svc_rdp"),
      entry({"DusmSvc"}, "Data Usage", "Tracks how much data each app uses",
            "Data usage stats and data limits stop working", "svc_dusm"),
      entry({"InventorySvc", "whesvc"}, "Inventory & compatibility",
            "Scans installed apps and reports them to Microsoft", "", "svc_inventory"),
      entry({"edgeupdate", "edgeupdatem", "MicrosoftEdgeElevationService", "gupdate", "gupdatem",
             "GoogleUpdaterService", "GoogleUpdaterInternalService"},
            "Edge & Google updaters", "Background update checkers for Edge and Chrome",
            "Browsers update only when you open them", "svc_updaters"),
      entry({"XboxGipSvc"}, "Xbox Accessory Management",
            "Configures Xbox controllers and their firmware",
            "Xbox controller button remapping and updates stop", "svc_xboxacc"),
  };
}

constexpr const char* kUserTemplates[] = {
    "BcastDVRUserService",    "MessagingService", "OneSyncSvc",
    "PimIndexMaintenanceSvc", "cbdhsvc",          "DevicePickerUserSvc",
    "DevicesFlowUserSvc",     "CDPUserSvc",       "PrintWorkflowUserSvc",
    "CaptureService",
};

int rank(const std::string& status) {
  if (status == "notRunning") return 1;
  if (status == "stopped") return 2;
  if (status == "failed") return 3;
  return 0;
}

}  // namespace

const std::vector<boostService>& fixedBoostServices() {
  static const std::vector<boostService> table = makeFixed();
  return table;
}

std::vector<boostService> withDerivedEntries(const std::vector<serviceTweakInfo>& tweaks) {
  std::vector<boostService> all = fixedBoostServices();
  std::set<std::string> seen;
  for (const boostService& s : all)
    for (const std::string& n : s.Names) seen.insert(base::lower(n));
  for (const serviceTweakInfo& t : tweaks) {
    std::vector<std::string> fresh;
    for (const std::string& n : t.services)
      if (seen.insert(base::lower(n)).second) fresh.push_back(n);
    if (fresh.empty()) continue;
    all.push_back(entry(std::move(fresh), t.name, t.desc, t.note, t.id));
  }
  return all;
}

bool isUserTemplate(const std::string& name) {
  for (const char* t : kUserTemplates)
    if (name == t) return true;
  return false;
}

std::vector<std::string> expandTemplate(const std::string& name,
                                        const std::vector<std::string>& listed) {
  std::vector<std::string> names{name};
  if (!isUserTemplate(name)) return names;
  const std::string prefix = base::lower(name) + "_";
  for (const std::string& s : listed)
    if (base::lower(s).starts_with(prefix)) names.push_back(s);
  return names;
}

stopPlan planStops(const std::vector<boostService>& table,
                   const std::function<bool(const boostService&)>& chosen,
                   const std::vector<std::string>& listed) {
  stopPlan plan;
  for (const boostService& entry : table) {
    if (!chosen(entry)) continue;
    for (const std::string& name : entry.Names)
      for (std::string& one : expandTemplate(name, listed)) {
        plan.names.push_back(std::move(one));
        plan.owners.push_back(&entry);
      }
  }
  return plan;
}

bool inBoostTable(const std::vector<boostService>& table, const std::string& name) {
  for (const boostService& s : table)
    for (const std::string& n : s.Names) {
      if (base::equalFold(n, name)) return true;
      if (isUserTemplate(n) && base::startsWithFold(name, n + "_")) return true;
    }
  return false;
}

void mergeAnswer(stopAnswer& merged, const stopAnswer& next) {
  if (rank(next.status) > rank(merged.status)) merged = next;
}

namespace {

// Every service the name depends on, directly or through others, lower-cased; each
// service's dependencies are asked once.
class DependencyClosure {
 public:
  explicit DependencyClosure(const dependencyLookup& dependsOn) : dependsOn_(dependsOn) {}

  std::set<std::string> of(const std::string& name) {
    std::set<std::string> reached;
    std::vector<std::string> next{base::lower(name)};
    while (!next.empty()) {
      const std::string current = std::move(next.back());
      next.pop_back();
      for (const std::string& d : direct(current))
        if (reached.insert(d).second) next.push_back(d);
    }
    return reached;
  }

 private:
  const std::vector<std::string>& direct(const std::string& lowered) {
    auto known = direct_.find(lowered);
    if (known != direct_.end()) return known->second;
    std::vector<std::string> found;
    for (const std::string& d : dependsOn_(lowered)) found.push_back(base::lower(d));
    return direct_.emplace(lowered, std::move(found)).first->second;
  }

  const dependencyLookup& dependsOn_;
  std::map<std::string, std::vector<std::string>> direct_;
};

size_t root(std::vector<size_t>& parent, size_t i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

}  // namespace

std::vector<std::vector<size_t>> stopChains(const std::vector<std::string>& names,
                                            const dependencyLookup& dependsOn) {
  std::vector<size_t> parent(names.size());
  std::iota(parent.begin(), parent.end(), size_t{0});
  auto join = [&](size_t a, size_t b) { parent[root(parent, a)] = root(parent, b); };
  DependencyClosure closure(dependsOn);
  std::vector<std::string> lowered;
  for (const std::string& n : names) lowered.push_back(base::lower(n));
  for (size_t i = 0; i < names.size(); ++i) {
    const std::set<std::string> needs = closure.of(names[i]);
    for (size_t j = 0; j < names.size(); ++j)
      if (j != i && (lowered[j] == lowered[i] || needs.count(lowered[j]))) join(i, j);
  }
  std::vector<std::vector<size_t>> chains;
  std::map<size_t, size_t> chainOfRoot;
  for (size_t i = 0; i < names.size(); ++i) {
    auto [at, added] = chainOfRoot.emplace(root(parent, i), chains.size());
    if (added) chains.emplace_back();
    chains[at->second].push_back(i);
  }
  return chains;
}

}  // namespace boost
