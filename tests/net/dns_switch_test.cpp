// Switching the DNS servers of the active interfaces, keeping what was set before the first
// switch under "dnspicker" and putting it back; flushing the DNS cache. The registry values
// are read back, the stand-ins record the commands (ipconfig, PowerShell), and the activity
// log holds the lines.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/utf.h"
#include "core/activity.h"
#include "net/actions.h"
#include "net/dns.h"
#include "system/interfaces.h"
#include "tests/net/net_fixture.h"
#include "system/backups.h"

namespace net {
namespace {

const std::string kDhcp = "{7e1f0000-0000-4000-8000-00000000e001}";
const std::string kFixed = "{7e1f0000-0000-4000-8000-00000000e002}";
const std::string kNoValue = "{7e1f0000-0000-4000-8000-00000000e003}";
const std::string kStaticMulti = "{7e1f0000-0000-4000-8000-00000000e004}";

class DnsSwitch : public nettest::NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    addInterface({kDhcp, "192.168.1.20", "", "", "", ""});
    addInterface({kFixed, "", "10.0.0.5", "", "10.0.0.1,10.0.0.2", ""});
    addInterface({kNoValue, "192.168.7.3", "", "", "\x01", ""});
    addInterface({kStaticMulti, "", "", "10.1.1.1", "10.9.9.9", ""});
  }

  std::map<std::string, std::string> servers() {
    return {{kDhcp, nameServer(kDhcp)},
            {kFixed, nameServer(kFixed)},
            {kNoValue, nameServer(kNoValue)},
            {kStaticMulti, nameServer(kStaticMulti)}};
  }

  std::map<std::string, std::string> everywhere(const std::string& text) {
    return {{kDhcp, text}, {kFixed, text}, {kNoValue, text}, {kStaticMulti, "10.9.9.9"}};
  }

  std::vector<std::string> dnsLines() {
    std::vector<std::string> lines;
    for (const auto& entry : core::readActivity())
      if (entry.action == "DNS") lines.insert(lines.begin(), entry.detail);
    return lines;
  }
};

const std::map<std::string, std::string> kBefore = {{kDhcp, ""},
                                                    {kFixed, "10.0.0.1,10.0.0.2"},
                                                    {kNoValue, "<missing>"},
                                                    {kStaticMulti, "10.9.9.9"}};

TEST_F(DnsSwitch, SwitchesKeepTheFirstBackupAndOriginalPutsItBack) {
  const auto logged = dnsLines().size();
  ASSERT_EQ(servers(), kBefore);

  ASSERT_FALSE(setDNS("cloudflare", dnsProviders()));
  const dnsProvider& cloudflare = dnsProviders()[0];
  EXPECT_EQ(servers(), everywhere(cloudflare.Primary + "," + cloudflare.Secondary));
  const auto first = sys::findBackup(kDnsBackupKey);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->Values.empty());
  // What each active interface had; the interface with a multi-string address is not active.
  EXPECT_EQ(first->Extra.count(kStaticMulti), 0u);
  EXPECT_EQ(first->Extra.at(kDhcp), "");
  EXPECT_EQ(first->Extra.at(kFixed), "10.0.0.1,10.0.0.2");
  EXPECT_EQ(first->Extra.at(kNoValue), kNoServers);
  EXPECT_NE(backupText().find("10.0.0.1,10.0.0.2"), std::string::npos);
  EXPECT_EQ(actionDnsHasBackup({}).result, true);

  ASSERT_FALSE(setDNS("google", dnsProviders()));
  const dnsProvider& google = dnsProviders()[1];
  EXPECT_EQ(servers(), everywhere(google.Primary + "," + google.Secondary));
  EXPECT_EQ(sys::findBackup(kDnsBackupKey), first);

  ASSERT_FALSE(setDNS("auto", dnsProviders()));
  EXPECT_EQ(servers(), everywhere(""));
  EXPECT_EQ(sys::findBackup(kDnsBackupKey), first);

  ASSERT_FALSE(setDNS("original", dnsProviders()));
  EXPECT_EQ(servers(), kBefore);  // a value that was missing is deleted again
  EXPECT_FALSE(sys::hasBackup(kDnsBackupKey));
  EXPECT_EQ(backupText().find(kDnsBackupKey), std::string::npos);
  EXPECT_EQ(actionDnsHasBackup({}).result, false);

  const auto lines = dnsLines();
  EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(logged), lines.end()),
            (std::vector<std::string>{"Switched to Cloudflare", "Switched to Google",
                                      "Switched to your router's DNS", "Restored original DNS"}));
  // Every switch flushed the cache and pushed the registry's servers to the live settings.
  EXPECT_EQ(runs("ipconfig"), std::vector<std::string>(4, "/flushdns"));
  const auto scripts = runs("powershell");
  ASSERT_EQ(scripts.size(), 4u);
  for (const auto& script : scripts) {
    EXPECT_EQ(script.rfind("Get-NetAdapter -Physical -ErrorAction SilentlyContinue | ", 0), 0u);
    EXPECT_NE(script.find("\"HKLM:\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\"
                          "Interfaces\\$g\" -Name NameServer"),
              std::string::npos);
  }
}

TEST_F(DnsSwitch, OriginalWithoutABackupWritesBackWhatIsThere) {
  ASSERT_FALSE(setDNS("original", dnsProviders()));
  EXPECT_EQ(servers(), kBefore);
  EXPECT_FALSE(sys::hasBackup(kDnsBackupKey));
}

// An entry of an earlier run saved a missing value as empty text: it still puts that back.
TEST_F(DnsSwitch, AnEntryOfAnEarlierRunStillRestores) {
  ASSERT_FALSE(sys::changeBackups([](sys::BackupMap& store) {
    store[kDnsBackupKey].Extra = {{kDhcp, "192.168.1.1"}, {kNoValue, ""}};
  }));
  ASSERT_FALSE(setDNS("original", dnsProviders()));
  EXPECT_EQ(nameServer(kDhcp), "192.168.1.1");
  EXPECT_EQ(nameServer(kNoValue), "");
  EXPECT_FALSE(sys::hasBackup(kDnsBackupKey));
}

// A laptop that moves to another adapter: the adapter that came up since the first switch has
// its own servers kept before the next switch, and the ones saved first stay as they were.
TEST_F(DnsSwitch, AnInterfaceThatCameUpBetweenSwitchesGetsItsServersBack) {
  const std::string wifi = "{7e1f0000-0000-4000-8000-00000000e005}";
  ASSERT_FALSE(setDNS("cloudflare", dnsProviders()));
  const auto first = sys::findBackup(kDnsBackupKey);
  ASSERT_TRUE(first);
  addInterface({wifi, "172.16.0.9", "", "", "172.16.0.1", ""});
  ASSERT_FALSE(setDNS("google", dnsProviders()));
  const auto second = sys::findBackup(kDnsBackupKey);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Extra.at(wifi), "172.16.0.1");
  for (const auto& [guid, text] : first->Extra) EXPECT_EQ(second->Extra.at(guid), text) << guid;

  ASSERT_FALSE(setDNS("original", dnsProviders()));
  EXPECT_EQ(nameServer(wifi), "172.16.0.1");
  EXPECT_EQ(servers(), kBefore);
}

TEST_F(DnsSwitch, AnUnknownChoiceChangesNothingButKeepsTheBackup) {
  const auto reply = actionSetDNS({base::Json("nextdns")});
  EXPECT_EQ(reply.error.message(), "unknown DNS provider");
  EXPECT_EQ(servers(), kBefore);
  EXPECT_TRUE(sys::hasBackup(kDnsBackupKey));
  EXPECT_TRUE(runs("powershell").empty());
  EXPECT_EQ(actionSetDNS({}).error.message(), "expected 1 arguments, got 0");
}

TEST_F(DnsSwitch, ABackupThatCannotBeSavedStopsTheSwitch) {
  // backup.json cannot be written while a folder has its name.
  base::makeDirs(base::joinPath(sys::backupFile(), "held"));
  const base::Error e = setDNS("cloudflare", dnsProviders());
  EXPECT_TRUE(e);
  EXPECT_EQ(servers(), kBefore);
  EXPECT_TRUE(runs("powershell").empty());
  // Nothing is left behind that would let the next switch go ahead without a saved original.
  EXPECT_FALSE(sys::hasBackup(kDnsBackupKey));
  base::removeTree(sys::backupFile());
  ASSERT_FALSE(setDNS("cloudflare", dnsProviders()));
  EXPECT_NE(backupText().find("10.0.0.1,10.0.0.2"), std::string::npos);
}

// Denies setting values in the key, as a policy or a security tool can.
bool lockValues(const std::string& path, bool locked) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  const wchar_t* sddl = locked ? L"D:(D;;0x2;;;WD)(A;;KA;;;WD)" : L"D:(A;;KA;;;WD)";
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr))
    return false;
  HKEY key = nullptr;
  bool done = RegOpenKeyExW(HKEY_LOCAL_MACHINE, base::utf16(path).c_str(), 0, WRITE_DAC, &key) ==
              ERROR_SUCCESS;
  if (done) {
    done = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  LocalFree(sd);
  return done;
}

TEST_F(DnsSwitch, AFailedWriteStopsAtThatInterface) {
  ASSERT_TRUE(lockValues(keyOf(kFixed), true));
  const base::Error e = setDNS("quad9", dnsProviders());
  lockValues(keyOf(kFixed), false);
  ASSERT_TRUE(e);
  const dnsProvider& quad9 = dnsProviders()[2];
  // Interfaces come in registry order: the one before stays switched, the rest untouched,
  // and nothing is pushed to the live settings or logged.
  auto expected = kBefore;
  expected[kDhcp] = quad9.Primary + "," + quad9.Secondary;
  EXPECT_EQ(servers(), expected);
  EXPECT_TRUE(runs("powershell").empty());
  EXPECT_TRUE(runs("ipconfig").empty());
  for (const auto& entry : core::readActivity()) EXPECT_NE(entry.detail, "Switched to Quad9");
  EXPECT_TRUE(sys::hasBackup(kDnsBackupKey));
}

// A restore that cannot write keeps the only saved copy, answers the error and logs nothing;
// the next try puts everything back.
TEST_F(DnsSwitch, AFailedRestoreKeepsTheSavedServers) {
  ASSERT_FALSE(setDNS("cloudflare", dnsProviders()));
  const auto saved = sys::findBackup(kDnsBackupKey);
  const auto logged = dnsLines().size();
  ASSERT_TRUE(lockValues(keyOf(kFixed), true));
  const base::Error e = actionSetDNS({base::Json("original")}).error;
  lockValues(keyOf(kFixed), false);
  EXPECT_TRUE(e);
  EXPECT_EQ(sys::findBackup(kDnsBackupKey), saved);
  EXPECT_NE(backupText().find("10.0.0.1,10.0.0.2"), std::string::npos);
  EXPECT_EQ(dnsLines().size(), logged);

  ASSERT_FALSE(setDNS("original", dnsProviders()));
  EXPECT_EQ(servers(), kBefore);
  EXPECT_EQ(dnsLines().back(), "Restored original DNS");
}

// With no interface in use there is nothing to switch: an error, no entry, no log line.
using DnsNoAdapter = nettest::NetTest;
TEST_F(DnsNoAdapter, SwitchIsAnError) {
  ASSERT_TRUE(sys::activeInterfaces().empty());
  const auto log = [] { return base::encode(base::Json(core::readActivity())); };
  const std::string logged = log();
  for (const char* choice : {"cloudflare", "auto"})
    EXPECT_EQ(actionSetDNS({base::Json(choice)}).error.message(), "no active network adapter");
  EXPECT_FALSE(sys::hasBackup(kDnsBackupKey));
  EXPECT_TRUE(runs("powershell").empty());
  EXPECT_EQ(log(), logged);
}

TEST_F(DnsSwitch, FlushAnswersTheToolsOutputWhenItFails) {
  EXPECT_EQ(actionFlushDNS({}).error, base::Error());
  EXPECT_EQ(runs("ipconfig"), std::vector<std::string>{"/flushdns"});
  failCommands("ipconfig /flushdns");
  EXPECT_EQ(actionFlushDNS({}).error.message(),
            "Windows IP Configuration\r\n\r\nCould not flush the DNS Resolver Cache: Function "
            "failed during execution.");
}

}  // namespace
}  // namespace net
