#include "net/actions.h"

#include "net/dns.h"
#include "net/ping.h"
#include "system/backups.h"

namespace net {

base::Reply actionPingTest(const base::RawArgs&) {
  return base::replyWith(pingTest(pingTargets()));
}

base::Reply actionDnsBench(const base::RawArgs&) {
  return base::replyWith(benchmarkDNS(dnsProviders(), dnsQueryNames()));
}

base::Reply actionDnsHasBackup(const base::RawArgs&) {
  return base::replyWith(sys::hasBackup(kDnsBackupKey));
}

base::Reply actionSetDNS(const base::RawArgs& raw) {
  std::string choice;
  if (base::Error e = base::args(raw, choice)) return base::replyError(e);
  return base::replyError(setDNS(choice, dnsProviders()));
}

base::Reply actionFlushDNS(const base::RawArgs&) {
  return base::replyError(flushDNS());
}

base::Reply actionResetNetwork(const base::RawArgs&) {
  return base::replyError(resetNetwork());
}

}  // namespace net
