#include "net/dns.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include "base/text.h"
#include "core/activity.h"
#include "system/interfaces.h"
#include "net/ping.h"
#include "net/sockets.h"
#include "system/backups.h"
#include "system/registry.h"
#include "system/shared_values.h"
#include "system/tools.h"

namespace net {

namespace {

std::vector<dnsProvider> realProviders() {
  return {
      {"cloudflare", "Cloudflare", "1.1.1.1", "1.0.0.1", "Fastest in most places, private", 53},
      {"google", "Google", "8.8.8.8", "8.8.4.4", "Reliable everywhere", 53},
      {"quad9", "Quad9", "9.9.9.9", "149.112.112.112", "Blocks known malware sites", 53},
      {"adguard", "AdGuard", "94.140.14.14", "94.140.15.15", "Blocks ads and trackers", 53},
      {"opendns", "OpenDNS", "208.67.222.222", "208.67.220.220", "Cisco's DNS", 53},
  };
}

#if TESSARUNE_LOOPBACK_TARGETS
// Development build: the same resolvers at the loopback stand-in, the n-th on 127.0.0.2n and
// 127.0.0.12n, port 47052 + n; the second answers quickest, and the fourth answers every query
// with another id, so it fails.
std::vector<dnsProvider> loopbackProviders() {
  std::vector<dnsProvider> providers = realProviders();
  for (size_t i = 0; i < providers.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    providers[i].Primary = "127.0.0.2" + n;
    providers[i].Secondary = "127.0.0.12" + n;
    providers[i].Port = static_cast<unsigned short>(47053 + i);
  }
  return providers;
}
#endif

}  // namespace

const std::vector<dnsProvider>& dnsProviders() {
#if TESSARUNE_LOOPBACK_TARGETS
  static const std::vector<dnsProvider> providers = loopbackProviders();
#else
  static const std::vector<dnsProvider> providers = realProviders();
#endif
  return providers;
}

const std::vector<std::string>& dnsQueryNames() {
  static const std::vector<std::string> names = {"epicgames.com", "fortnite.com", "discord.com",
                                                 "youtube.com", "roblox.com"};
  return names;
}

std::string dnsRequest(unsigned short id, const std::string& name) {
  std::string packet;
  auto put16 = [&](unsigned value) {
    packet += static_cast<char>((value >> 8) & 0xff);
    packet += static_cast<char>(value & 0xff);
  };
  put16(id);
  put16(0x0100);  // recursion desired
  put16(1);       // one question
  put16(0);
  put16(0);
  put16(0);
  for (const std::string& part : base::split(name, '.')) {
    packet += static_cast<char>(part.size());
    packet += part;
  }
  packet += '\0';
  put16(1);  // A record
  put16(1);  // Internet
  return packet;
}

namespace {

constexpr int kQueryTimeoutMs = 2000;

unsigned short queryId() {
  thread_local std::mt19937 random(std::random_device{}());
  return static_cast<unsigned short>(std::uniform_int_distribution<int>(0, 65534)(random));
}

}  // namespace

base::Result<double> dnsQuery(const std::string& server, const std::string& name,
                              unsigned short port) {
  if (base::Error e = startSockets()) return {0, e};
  const unsigned short id = queryId();
  const std::string request = dnsRequest(id, name);
  sockaddr_storage to{};
  int length = 0;
  if (base::Error e = numericAddress(joinHostPort(server, port), SOCK_DGRAM, to, length))
    return {0, e};
  Socket s(socket(to.ss_family, SOCK_DGRAM, IPPROTO_UDP));
  if (!s) return {0, socketError(WSAGetLastError())};
  const auto start = std::chrono::steady_clock::now();
  const DWORD timeout = kQueryTimeoutMs;
  setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
             sizeof(timeout));
  setsockopt(s.get(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout),
             sizeof(timeout));
  if (sendto(s.get(), request.data(), static_cast<int>(request.size()), 0,
             reinterpret_cast<sockaddr*>(&to), length) == SOCKET_ERROR)
    return {0, socketError(WSAGetLastError())};
  char reply[512];
  const int got = recvfrom(s.get(), reply, sizeof(reply), 0, nullptr, nullptr);
  if (got == SOCKET_ERROR) {
    const int error = WSAGetLastError();
    // A datagram larger than the buffer still counts as read, as with any other reader.
    if (error != WSAEMSGSIZE) return {0, socketError(error)};
  }
  const int size = got == SOCKET_ERROR ? static_cast<int>(sizeof(reply)) : got;
  if (size < 12) return {0, base::Error("bad reply")};
  const unsigned short answered = static_cast<unsigned short>(
      (static_cast<unsigned char>(reply[0]) << 8) | static_cast<unsigned char>(reply[1]));
  if (answered != id) return {0, base::Error("bad reply")};
  return {millisSince(start), {}};
}

void dnsMedian(dnsBench& row, std::vector<double> times) {
  if (times.empty()) {
    row.failed = true;
    row.ms = 0;
    return;
  }
  std::sort(times.begin(), times.end());
  row.ms = oneDecimal(times[times.size() / 2]);
}

void sortBench(std::vector<dnsBench>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const dnsBench& a, const dnsBench& b) {
    if (a.failed != b.failed) return !a.failed;
    return !a.failed && a.ms < b.ms;
  });
}

namespace {

// Every piece of the texts, split at commas and blanks.
void addServers(std::set<std::string>& servers, const std::string& text) {
  std::string piece;
  for (char c : text + ",") {
    if (c == ',' || base::isSpace(c)) {
      if (!piece.empty()) servers.insert(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
}

}  // namespace

std::set<std::string> currentDNSServers() {
  std::set<std::string> servers;
  for (const std::string& guid : sys::activeInterfaces()) {
    addServers(servers, sys::readValue("HKLM", sys::interfaceKey(guid), "NameServer").SZ);
    addServers(servers, sys::readValue("HKLM", sys::interfaceKey(guid), "DhcpNameServer").SZ);
  }
  return servers;
}

std::vector<dnsBench> benchmarkDNS(const std::vector<dnsProvider>& providers,
                                   const std::vector<std::string>& names) {
  const std::set<std::string> current = currentDNSServers();
  std::vector<dnsBench> rows(providers.size());
  std::vector<std::thread> tasks;
  tasks.reserve(providers.size());
  for (size_t i = 0; i < providers.size(); ++i)
    tasks.emplace_back([&, i] {
      const dnsProvider& p = providers[i];
      dnsBench& row = rows[i];
      row.id = p.ID;
      row.name = p.Name;
      row.desc = p.Desc;
      row.primary = p.Primary;
      row.current = current.count(p.Primary) > 0;
      std::vector<double> times;
      try {
        for (const std::string& name : names) {
          const auto reply = dnsQuery(p.Primary, name, p.Port);
          if (reply.ok()) times.push_back(reply.value);
        }
      } catch (...) {
        // A provider whose queries broke off counts with the replies it got.
      }
      dnsMedian(row, times);
    });
  for (auto& task : tasks) task.join();
  sortBench(rows);
  return rows;
}

namespace {

base::Error writeServers(const std::string& guid, const std::string& text) {
  return sys::writeChange(sys::sz("HKLM", sys::interfaceKey(guid), "NameServer", text));
}

// Records the servers of every active interface not yet in "dnspicker", creating the entry at
// the first switch: it always holds what each interface had before the program first switched
// it, and an interface that came up since (another adapter) gets its own servers kept before
// it is switched. When the store cannot be saved the additions are taken out again, so that no
// switch ever runs without its saved original.
base::Error keepOriginal(const std::vector<std::string>& active) {
  const std::optional<sys::TweakBackup> kept = sys::findBackup(kDnsBackupKey);
  std::map<std::string, std::string> added;
  for (const std::string& guid : active) {
    if (kept && kept->Extra.count(guid)) continue;
    auto read = sys::readSaved("HKLM", sys::interfaceKey(guid), "NameServer");
    if (read.error) return read.error;
    added[guid] = serversText(read.value);
  }
  if (kept && added.empty()) return {};
  const base::Error saved = sys::changeBackups([&](sys::BackupMap& store) {
    sys::TweakBackup& entry = store[kDnsBackupKey];
    entry.Extra.insert(added.begin(), added.end());
  });
  if (saved)
    sys::changeBackups([&](sys::BackupMap& store) {
      if (!kept) return (void)store.erase(kDnsBackupKey);
      for (const auto& [guid, text] : added) store[kDnsBackupKey].Extra.erase(guid);
    });
  return saved;
}

// An interface's id as the system names it, "{8-4-4-4-12 hex digits}": anything else would put
// the servers somewhere other than an interface's NameServer value.
bool interfaceId(const std::string& guid) {
  if (guid.size() != 38 || guid.front() != '{' || guid.back() != '}') return false;
  for (size_t i = 1; i + 1 < guid.size(); ++i) {
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash != (guid[i] == '-') || (!dash && !std::isxdigit(static_cast<unsigned char>(guid[i]))))
      return false;
  }
  return true;
}

// Puts every saved interface back. The entry goes only when all of them are back: it is the
// only record of the user's own servers.
base::Error restoreOriginal() {
  const auto entry = sys::findBackup(kDnsBackupKey);
  base::Error first;
  if (entry) {
    for (const auto& [guid, text] : entry->Extra)
      if (!interfaceId(guid))
        return base::Error("refused: the backup names " + guid +
                           ", which is no network interface; it was left as it is");
    for (const auto& [guid, text] : entry->Extra)
      if (base::Error e = sys::restoreValue(savedServers(guid, text)); e && !first) first = e;
  }
  if (first) return first;
  sys::changeBackups([](sys::BackupMap& store) { sys::removePutBack(store, kDnsBackupKey); });
  reapplyDNS();
  core::logActivity("DNS", "Restored original DNS");
  return {};
}

}  // namespace

base::Error setDNS(const std::string& choice, const std::vector<dnsProvider>& providers) {
  const std::vector<std::string> active = sys::activeInterfaces();
  // Nothing would be switched: no entry is made and no switch is logged.
  if (choice != "original" && active.empty()) return base::Error("no active network adapter");
  if (base::Error e = keepOriginal(active)) return e;
  if (choice == "original") return restoreOriginal();
  std::string text, label;
  if (choice == "auto") {
    label = "your router's DNS";
  } else {
    const auto p = std::find_if(providers.begin(), providers.end(),
                                [&](const dnsProvider& d) { return d.ID == choice; });
    if (p == providers.end()) return base::Error("unknown DNS provider");
    text = p->Primary + "," + p->Secondary;
    label = p->Name;
  }
  for (const std::string& guid : active)
    if (base::Error e = writeServers(guid, text)) return e;
  reapplyDNS();
  core::logActivity("DNS", "Switched to " + label);
  return {};
}

void reapplyDNS() {
  sys::runTool("ipconfig", {"/flushdns"}, sys::Output::discard);
  sys::ps(
      "Get-NetAdapter -Physical -ErrorAction SilentlyContinue | Where-Object Status -eq 'Up' | "
      "ForEach-Object { $i=$_.ifIndex; $g=$_.InterfaceGuid; $v=(Get-ItemProperty "
      "\"HKLM:\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\$g\" -Name "
      "NameServer -ErrorAction SilentlyContinue).NameServer; if ($v) { "
      "Set-DnsClientServerAddress -InterfaceIndex $i -ServerAddresses ($v -split ',') } else { "
      "Set-DnsClientServerAddress -InterfaceIndex $i -ResetServerAddresses } }");
}

base::Error flushDNS() {
  const auto run = sys::runTool("ipconfig", {"/flushdns"});
  if (!run.error) return {};
  const std::string output(base::trim(run.value));
  // A tool that could not start or printed nothing leaves its own error as the reason.
  return output.empty() ? run.error : base::Error(output);
}

base::Error resetNetwork() {
  core::logActivity("Repair", "Reset network");
  const auto ipconfig = sys::consoleTool("ipconfig");
  if (ipconfig.error) return ipconfig.error;
  const auto netsh = sys::consoleTool("netsh");
  if (netsh.error) return netsh.error;
  return sys::launchConsole("Reset network", ipconfig.value + " /flushdns & " + netsh.value +
                                                 " winsock reset & " + netsh.value +
                                                 " int ip reset & echo. & echo Restart your PC "
                                                 "to finish resetting the network.");
}

}  // namespace net
