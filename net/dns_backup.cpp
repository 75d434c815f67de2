// The "dnspicker" record: each interface's servers from before the first switch, kept as text.
// Only this file reads that text; the backup store's shared values and putting everything back
// reach it through what it describes here.
#include "base/revert_part.h"
#include "net/dns.h"
#include "system/backups.h"
#include "system/interfaces.h"
#include "system/shared_values.h"

namespace net {

namespace {

[[maybe_unused]] const bool kDescribed =
    sys::describeTextValues(kDnsBackupKey, {savedServers, serversText});

void previewDns(base::revertPreview& p) {
  p.dns = sys::hasBackup(kDnsBackupKey);
}

void putBackDns(std::vector<base::result>& rows) {
  if (sys::hasBackup(kDnsBackupKey))
    rows.push_back(base::resultOf("DNS", setDNS("original", dnsProviders())));
}

}  // namespace

sys::SavedValue savedServers(const std::string& guid, const std::string& text) {
  const bool absent = text == kNoServers;
  return sys::SavedValue{
      "HKLM", sys::interfaceKey(guid), "NameServer", !absent, sys::kRegSz, 0, absent ? "" : text,
      {}};
}

std::string serversText(const sys::SavedValue& state) {
  return state.Existed ? sys::textOf(state) : kNoServers;
}

base::revertPart dnsRevertPart() {
  return {previewDns, putBackDns};
}

}  // namespace net
