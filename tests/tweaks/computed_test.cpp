// Changes worked out from this PC: network interfaces and adapters, memory, and the DirectX
// settings text.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "system/interfaces.h"
#include "tests/support/tweak_engine.h"
#include "tests/support/adapters.h"
#include "tests/support/registry.h"
#include "tweaks/catalogue.h"
#include "tweaks/computed.h"
#include "tweaks/input_refresh.h"
#include "tweaks/tweak_list.h"
#include "tweaks/windowed_opt.h"

using namespace tweaks;
using namespace tweaktest;

namespace {

const std::string kActive = "{7E55B000-0000-0000-0000-000000000001}";
const std::string kZero = "{7E55B000-0000-0000-0000-000000000002}";
const std::string kNone = "{7E55B000-0000-0000-0000-000000000003}";
const std::string kFixed = "{7E55B000-0000-0000-0000-000000000004}";

// Only the changes on the test's own keys: the prefix may have interfaces of its own.
std::vector<RegChange> ours(std::vector<RegChange> changes) {
  std::erase_if(changes,
                [](const RegChange& c) { return c.Path.find("{7E55B000") == std::string::npos; });
  return changes;
}

class Computed : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    setTweakList(buildCatalogue());
  }
};

}  // namespace

TEST(ActiveInterfaces, DhcpAddressFirstThenFixedAddress) {
  EXPECT_TRUE(sys::interfaceActive("10.0.0.2", ""));
  EXPECT_TRUE(sys::interfaceActive("0.0.0.0", "192.168.1.4"));
  EXPECT_TRUE(sys::interfaceActive("", "192.168.1.4"));
  EXPECT_FALSE(sys::interfaceActive("0.0.0.0", "0.0.0.0"));
  EXPECT_FALSE(sys::interfaceActive("", ""));
}

TEST_F(Computed, OneActiveInterfaceAmongThreeGivesNagleTwoChangesAndDnsOne) {
  FakeNetwork network;
  const std::string key = network.addInterface(kActive, "10.0.0.2", "");
  network.addInterface(kZero, "0.0.0.0", "");
  const std::string none = network.addInterface(kNone, "", "");
  // An address stored as a multi-string does not count.
  rawWrite("HKLM", none, "IPAddress", REG_MULTI_SZ, {'1', 0, '.', 0, '2', 0, 0, 0, 0, 0});

  EXPECT_EQ(ours(nagleChanges()), (std::vector<RegChange>{dw("HKLM", key, "TcpAckFrequency", 1),
                                                          dw("HKLM", key, "TCPNoDelay", 1)}));
  EXPECT_EQ(ours(dnsChanges()),
            std::vector<RegChange>{sz("HKLM", key, "NameServer", "1.1.1.1,1.0.0.1")});

  network.addInterface(kFixed, "0.0.0.0", "192.168.1.4");
  EXPECT_EQ(ours(dnsChanges()).size(), 2u);
}

TEST_F(Computed, DnsUndoWithoutBackupWritesAnEmptyText) {
  FakeNetwork network;
  const std::string key = network.addInterface(kActive, "10.0.0.2", "");
  rawWriteText("HKLM", key, "NameServer", REG_SZ, "9.9.9.9");
  const Tweak& dns = *findTweak("dns");
  ASSERT_FALSE(dns.Apply());
  EXPECT_EQ(rawText(rawRead("HKLM", key, "NameServer")), "1.1.1.1,1.0.0.1");
  ASSERT_FALSE(dns.Undo());
  EXPECT_EQ(rawText(rawRead("HKLM", key, "NameServer")), "9.9.9.9");
  ASSERT_FALSE(dns.Apply());
  clearBackups();
  ASSERT_FALSE(dns.Undo());
  RawValue v = rawRead("HKLM", key, "NameServer");
  EXPECT_TRUE(v.found);
  EXPECT_EQ(rawText(v), "");
}

TEST_F(Computed, AdapterKeysFollowActiveInterfaces) {
  FakeNetwork network;
  network.addInterface(kActive, "10.0.0.2", "");
  network.addInterface(kZero, "0.0.0.0", "");
  std::string lowerGuid = kActive;
  std::transform(lowerGuid.begin(), lowerGuid.end(), lowerGuid.begin(), ::tolower);
  const std::string active = network.addAdapter("9960", lowerGuid, {"*EEE", "WakeOnLink"});
  network.addAdapter("9961", kZero, {"*EEE"});
  network.addAdapter("9962", "", {});

  auto keys = activeAdapterKeys();
  std::erase_if(keys, [](const std::string& k) { return k.find("\\996") == std::string::npos; });
  EXPECT_EQ(keys, std::vector<std::string>{active});
  EXPECT_EQ(ours(adapterPowerSaving()).size(), 0u);  // adapter keys are not interface keys
  auto power = adapterPowerSaving();
  EXPECT_NE(std::find(power.begin(), power.end(), dw("HKLM", active, "PnPCapabilities", 24)),
            power.end());

  auto eee = adapterPropertyChanges({"*EEE", "EnableGreenEthernet"});
  std::erase_if(eee, [](const RegChange& c) { return c.Path.find("\\996") == std::string::npos; });
  EXPECT_EQ(eee, std::vector<RegChange>{sz("HKLM", active, "*EEE", "0")});

  // Without a backup, switching off deletes PnPCapabilities and sets properties to defaults.
  ASSERT_FALSE(findTweak("nicpower")->Apply());
  ASSERT_FALSE(findTweak("nicwake")->Apply());
  clearBackups();
  ASSERT_FALSE(findTweak("nicpower")->Undo());
  ASSERT_FALSE(findTweak("nicwake")->Undo());
  EXPECT_FALSE(rawRead("HKLM", active, "PnPCapabilities").found);
  EXPECT_EQ(rawText(rawRead("HKLM", active, "WakeOnLink")), "0");
}

TEST(WindowedOpt, MergesTheProgramsEntry) {
  struct Case {
    const char *before, *merged, *removed;
  } cases[] = {
      {"", "SwapEffectUpgradeEnable=1;", ""},
      {"VRROptimizeEnable=0;", "VRROptimizeEnable=0;SwapEffectUpgradeEnable=1;",
       "VRROptimizeEnable=0;"},
      {"SwapEffectUpgradeEnable=0; VRROptimizeEnable=0",
       "SwapEffectUpgradeEnable=1;VRROptimizeEnable=0;", "VRROptimizeEnable=0;"},
      {"swapeffectupgradeenable=0;;  ;AutoHDREnable=1;",
       "SwapEffectUpgradeEnable=1;AutoHDREnable=1;", "AutoHDREnable=1;"},
      {"SwapEffectUpgradeEnable=1;", "SwapEffectUpgradeEnable=1;", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withWindowedOpt(c.before), c.merged) << c.before;
    EXPECT_EQ(withoutWindowedOpt(c.before), c.removed) << c.before;
  }
}

TEST_F(Computed, WindowedOptSwitchesAndResetsOnlyItsOwnEntry) {
  RestoreGuard guard({sz("HKCU", kDirectXPrefsPath, kDirectXGlobalSettings, "")});
  const Tweak& t = *findTweak("windowedopt");
  rawWriteText("HKCU", kDirectXPrefsPath, kDirectXGlobalSettings, REG_SZ,
               "SwapEffectUpgradeEnable=0; VRROptimizeEnable=0");
  EXPECT_FALSE(t.IsOn());
  ASSERT_FALSE(t.Apply());
  EXPECT_EQ(rawText(rawRead("HKCU", kDirectXPrefsPath, kDirectXGlobalSettings)),
            "SwapEffectUpgradeEnable=1;VRROptimizeEnable=0;");
  EXPECT_TRUE(t.IsOn());
  ASSERT_FALSE(t.Undo());
  EXPECT_EQ(rawText(rawRead("HKCU", kDirectXPrefsPath, kDirectXGlobalSettings)),
            "SwapEffectUpgradeEnable=0; VRROptimizeEnable=0");

  // Without a backup only the program's entry goes; with nothing else left, the value goes.
  ASSERT_FALSE(t.Apply());
  clearBackups();
  ASSERT_FALSE(t.Undo());
  EXPECT_EQ(rawText(rawRead("HKCU", kDirectXPrefsPath, kDirectXGlobalSettings)),
            "VRROptimizeEnable=0;");
  rawWriteText("HKCU", kDirectXPrefsPath, kDirectXGlobalSettings, REG_SZ,
               "SwapEffectUpgradeEnable=1;");
  ASSERT_FALSE(t.Undo());
  EXPECT_FALSE(rawRead("HKCU", kDirectXPrefsPath, kDirectXGlobalSettings).found);
}

// Other programs add their own entries after the tweak was switched on; Undo puts back only the
// program's entry, as it stood, and keeps theirs.
TEST_F(Computed, WindowedOptUndoKeepsEntriesAddedSince) {
  RestoreGuard guard({sz("HKCU", kDirectXPrefsPath, kDirectXGlobalSettings, "")});
  const Tweak& t = *findTweak("windowedopt");
  SavedValue gone;
  gone.Root = "HKCU";
  gone.Path = kDirectXPrefsPath;
  gone.Name = kDirectXGlobalSettings;
  struct Case {
    const char* before;  // nullptr: no value
    const char* added;
    const char* after;
  } cases[] = {
      {"SwapEffectUpgradeEnable=0; VRROptimizeEnable=0", "AutoHDREnable=1",
       "SwapEffectUpgradeEnable=0;VRROptimizeEnable=0;AutoHDREnable=1;"},
      {"VRROptimizeEnable=0;", "AutoHDREnable=1", "VRROptimizeEnable=0;AutoHDREnable=1;"},
      {nullptr, "AutoHDREnable=1", "AutoHDREnable=1;"},
  };
  for (const Case& c : cases) {
    if (c.before)
      rawWriteText("HKCU", kDirectXPrefsPath, kDirectXGlobalSettings, REG_SZ, c.before);
    else
      ASSERT_FALSE(restoreValue(gone));
    ASSERT_FALSE(t.Apply());
    const std::string on = rawText(rawRead("HKCU", kDirectXPrefsPath, kDirectXGlobalSettings));
    rawWriteText("HKCU", kDirectXPrefsPath, kDirectXGlobalSettings, REG_SZ, on + c.added + ";");
    ASSERT_FALSE(t.Undo());
    EXPECT_EQ(rawText(rawRead("HKCU", kDirectXPrefsPath, kDirectXGlobalSettings)), c.after)
        << (c.before ? c.before : "no value");
    EXPECT_FALSE(hasBackup("windowedopt"));
  }
}

// A driver that keeps a property as a number gets a number back, on Apply and on an Undo
// without a backup alike.
TEST_F(Computed, AdapterPropertiesKeepTheirType) {
  FakeNetwork network;
  network.addInterface(kActive, "10.0.0.2", "");
  const std::string adapter = network.addAdapter("9963", kActive, {"*EEE"});
  rawWriteDword("HKLM", adapter, "EnableGreenEthernet", 1);
  rawWrite("HKLM", adapter, "AdvancedEEE", REG_BINARY, {1});

  auto changes = adapterPropertyChanges({"*EEE", "EnableGreenEthernet", "AdvancedEEE"});
  std::erase_if(changes,
                [](const RegChange& c) { return c.Path.find("\\9963") == std::string::npos; });
  EXPECT_EQ(changes, (std::vector<RegChange>{sz("HKLM", adapter, "*EEE", "0"),
                                             dw("HKLM", adapter, "EnableGreenEthernet", 0)}));

  const Tweak& eee = *findTweak("niceee");
  ASSERT_FALSE(eee.Apply());
  RawValue green = rawRead("HKLM", adapter, "EnableGreenEthernet");
  EXPECT_EQ(green.type, uint32_t(REG_DWORD));
  EXPECT_EQ(rawDword(green), 0u);
  EXPECT_EQ(rawRead("HKLM", adapter, "*EEE").type, uint32_t(REG_SZ));
  clearBackups();
  ASSERT_FALSE(eee.Undo());
  green = rawRead("HKLM", adapter, "EnableGreenEthernet");
  EXPECT_EQ(green.type, uint32_t(REG_DWORD));
  EXPECT_EQ(rawDword(green), 1u);
  EXPECT_EQ(rawText(rawRead("HKLM", adapter, "*EEE")), "1");
  EXPECT_EQ(rawRead("HKLM", adapter, "AdvancedEEE").data, std::vector<uint8_t>{1});
}

TEST(SvcHost, ThresholdIsMemoryPlusOneGibibyteCapped) {
  EXPECT_EQ(svcHostThreshold(16777216), 17825792u);
  EXPECT_EQ(svcHostThreshold(0), 1048576u);
  EXPECT_EQ(svcHostThreshold(uint64_t(1) << 40), 4294967295u);
}

TEST_F(Computed, SvcHostReadsOnAtOrAboveInstalledMemory) {
  const RegChange change = svcHostChanges().front();
  RestoreGuard guard({change});
  const uint32_t memoryKiB = change.DW - 1048576;
  const Tweak& t = *findTweak("svchost");
  rawWriteDword("HKLM", change.Path, change.Name, memoryKiB - 1);
  EXPECT_FALSE(t.IsOn());
  rawWriteDword("HKLM", change.Path, change.Name, memoryKiB);
  EXPECT_TRUE(t.IsOn());
  rawWriteText("HKLM", change.Path, change.Name, REG_SZ, "99999999999");
  EXPECT_FALSE(t.IsOn());
}

TEST(InputRefresh, LeadingNumbers) {
  struct Case {
    const char* text;
    int n;
  } cases[] = {{"10", 10}, {" 6 ", 6}, {"31abc", 31}, {"", 0}, {"x1", 0}, {"-2", -2}, {"0", 0}};
  for (const Case& c : cases) EXPECT_EQ(leadingNumber(c.text), c.n) << c.text;
}

TEST_F(Computed, InputHooksPushTheRegistryValuesAtOnce) {
  const std::string mouse = "Control Panel\\Mouse", keyboard = "Control Panel\\Keyboard";
  RestoreGuard guard(
      {sz("HKCU", mouse, "MouseSpeed", ""), sz("HKCU", mouse, "MouseThreshold1", ""),
       sz("HKCU", mouse, "MouseThreshold2", ""), sz("HKCU", mouse, "MouseSensitivity", ""),
       sz("HKCU", keyboard, "KeyboardDelay", ""), sz("HKCU", keyboard, "KeyboardSpeed", "")});
  rawWriteText("HKCU", mouse, "MouseThreshold1", REG_SZ, "6");
  rawWriteText("HKCU", mouse, "MouseThreshold2", REG_SZ, "10");
  rawWriteText("HKCU", mouse, "MouseSpeed", REG_SZ, "1");
  rawWriteText("HKCU", mouse, "MouseSensitivity", REG_SZ, "14");
  rawWriteText("HKCU", keyboard, "KeyboardDelay", REG_SZ, "2");
  ASSERT_TRUE(applyMouseFromRegistry());
  ASSERT_TRUE(applyKeyboardFromRegistry());

  auto mouseNow = [] {
    int m[3] = {-1, -1, -1};
    SystemParametersInfoW(SPI_GETMOUSE, 0, m, 0);
    return std::vector<int>(m, m + 3);
  };
  auto speedNow = [] {
    int s = -1;
    SystemParametersInfoW(SPI_GETMOUSESPEED, 0, &s, 0);
    return s;
  };
  auto delayNow = [] {
    int d = -1;
    SystemParametersInfoW(SPI_GETKEYBOARDDELAY, 0, &d, 0);
    return d;
  };
  EXPECT_EQ(speedNow(), 14);
  EXPECT_EQ(delayNow(), 2);

  ASSERT_FALSE(findTweak("mouseaccel")->Apply());
  EXPECT_EQ(mouseNow(), (std::vector<int>{0, 0, 0}));
  ASSERT_FALSE(findTweak("pointerspeed")->Apply());
  EXPECT_EQ(speedNow(), 10);
  ASSERT_FALSE(findTweak("keyrepeat")->Apply());
  EXPECT_EQ(delayNow(), 0);

  ASSERT_FALSE(findTweak("mouseaccel")->Undo());
  EXPECT_EQ(mouseNow(), (std::vector<int>{6, 10, 1}));
  ASSERT_FALSE(findTweak("keyrepeat")->Undo());
  EXPECT_EQ(delayNow(), 2);

  // A sensitivity out of range leaves the pointer speed alone; the thresholds still apply.
  ASSERT_FALSE(findTweak("pointerspeed")->Undo());
  rawWriteText("HKCU", mouse, "MouseSensitivity", REG_SZ, "25");
  rawWriteText("HKCU", mouse, "MouseSpeed", REG_SZ, "2");
  applyMouseFromRegistry();
  EXPECT_EQ(speedNow(), 14);
  EXPECT_EQ(mouseNow(), (std::vector<int>{6, 10, 2}));
}
