// DNS: timing five public resolvers, the servers this PC uses now, and switching them per
// network interface with the servers from before the first switch kept in the backup store.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "base/revert_part.h"
#include "system/registry.h"

namespace net {

inline constexpr const char* kDnsBackupKey = "dnspicker";

// The "dnspicker" entry keeps each interface's "NameServer" as it stood before the first
// switch, as text: the value's text, or kNoServers when there was no such value. Entries of
// earlier runs hold empty text for that case too, which puts back an empty value.
inline constexpr const char* kNoServers = "(absent)";
// The saved text as the registry value it stands for, and back.
sys::SavedValue savedServers(const std::string& guid, const std::string& text);
std::string serversText(const sys::SavedValue& state);

// One public resolver; ID is also the argument of setDNS.
struct dnsProvider {
  std::string ID;
  std::string Name;
  std::string Primary;
  std::string Secondary;
  std::string Desc;
  unsigned short Port = 53;
};

// The five resolvers, in the order they are offered.
const std::vector<dnsProvider>& dnsProviders();
// The names each resolver is asked for, in this order.
const std::vector<std::string>& dnsQueryNames();

struct dnsBench {
  std::string id;
  std::string name;
  std::string desc;
  std::string primary;
  double ms = 0;  // median reply time, one decimal; 0 when failed
  bool failed = false;
  bool current = false;
};
TESSARUNE_RECORD(dnsBench, id, name, desc, primary, ms, failed, current)

// The DNS request for an A record of the name, with recursion desired.
std::string dnsRequest(unsigned short id, const std::string& name);

// Asks the server at UDP `port` for the name's A record: the reply time in milliseconds
// (microsecond resolution), or why there is none ("bad reply" for a reply that is too short
// or answers another query).
base::Result<double> dnsQuery(const std::string& server, const std::string& name,
                              unsigned short port = 53);

// The row's Ms and Failed from the times of the valid replies: the element at position k / 2
// of the sorted times, one decimal.
void dnsMedian(dnsBench& row, std::vector<double> times);
// Rows that answered first by ascending Ms, then failed rows; equal rows keep their order.
void sortBench(std::vector<dnsBench>& rows);

// The addresses in "NameServer" and "DhcpNameServer" of every active interface.
std::set<std::string> currentDNSServers();

// Times every provider's primary address at the same time, one row each, sorted.
std::vector<dnsBench> benchmarkDNS(const std::vector<dnsProvider>& providers,
                                   const std::vector<std::string>& names);

// Switches every active interface to the provider with this ID, to the servers the router
// hands out ("auto"), or back to what was set before the first switch ("original").
base::Error setDNS(const std::string& choice, const std::vector<dnsProvider>& providers);

// Pushes the registry's servers to the live configuration; the outcome is not reported.
void reapplyDNS();

// DNS's share of putting everything back: the servers from before the first switch.
base::revertPart dnsRevertPart();

base::Error flushDNS();
base::Error resetNetwork();

}  // namespace net
