// Startup entries in the real registry: the three Run lists and their approval lists, listed
// and switched, with the approval bytes read back and the Run entries left as they were.
#include "maint/startup_items.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "base/utf.h"
#include "maint/upkeep_actions.h"
#include "system/registry.h"

namespace maint {
namespace {

// The first byte alone separates these cases: 2 and 6 mean enabled, 1 and 3 mean disabled, and an
// empty value counts as enabled, so an entry nobody has ever switched still starts.
TEST(StartupRules, TheApprovalFlag) {
  struct Case {
    std::vector<uint8_t> value;
    bool enabled;
  } cases[] = {
      {{}, true},      {{0x02, 0, 0, 0}, true},
      {{0x06}, true},  {{0x03, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, false},
      {{0x01}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(approvedToStart(c.value), c.enabled);
  // Enabling drops the time passed in: all eight time bytes stay zero.
  EXPECT_EQ(approvalValue(true, 0x0102030405060708ULL),
            (std::array<uint8_t, 12>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Disabling stores the time after the four flag bytes, lowest byte first, so 0x01D9A2B3C4D5E6F7
  // begins with F7 and ends with 01.
  EXPECT_EQ(approvalValue(false, 0x01D9A2B3C4D5E6F7ULL),
            (std::array<uint8_t, 12>{3, 0, 0, 0, 0xF7, 0xE6, 0xD5, 0xC4, 0xB3, 0xA2, 0xD9, 0x01}));
}

HKEY rootKey(const char* root) {
  return std::string(root) == "HKCU" ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// Writes straight to the registry, creating the key if it is absent, so the tests don't depend on
// the code under test for their starting state. Any list name other than "run" selects the
// approval list.
void setValue(int source, const char* list, const std::string& name, DWORD type,
              const std::vector<uint8_t>& data) {
  const startupSource& s = startupSources()[source];
  const char* path = std::string(list) == "run" ? s.run : s.approval;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(rootKey(s.root), base::utf16(path).c_str(), 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, base::utf16(name).c_str(), 0, type, data.data(),
                 static_cast<DWORD>(data.size()));
  RegCloseKey(key);
}

// Registry strings are stored as UTF-16 with their terminating null, hence the extra character:
// "ab" becomes 6 bytes.
std::vector<uint8_t> text(const std::string& value) {
  const std::wstring w = base::utf16(value);
  const auto* bytes = reinterpret_cast<const uint8_t*>(w.c_str());
  return std::vector<uint8_t>(bytes, bytes + (w.size() + 1) * sizeof(wchar_t));
}

// The current time as one 64-bit count of 100-nanosecond units, comparable with the stamp in a
// disabled approval value.
uint64_t nowFileTime() {
  FILETIME t;
  GetSystemTimeAsFileTime(&t);
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

class Startup : public testing::Test {
 protected:
  void SetUp() override {
    // Clears leftovers from a run that ended early. TsrLegacy is given no approval value below, so
    // a stale one could make it start out disabled.
    TearDown();
    setValue(0, "run", "TsrChat", REG_SZ, text("\"C:\\Chat\\chat.exe\" --minimized"));
    setValue(0, "approval", "TsrChat", REG_BINARY, {3, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9});
    setValue(1, "run", "TsrAudio", REG_EXPAND_SZ, text("%ProgramFiles%\\Audio\\tray.exe"));
    setValue(1, "approval", "TsrAudio", REG_BINARY, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // A value that isn't a string, with no approval value: it must still be listed, with an empty
    // command and enabled.
    setValue(2, "run", "TsrLegacy", REG_DWORD, {1, 0, 0, 0});
  }
  // Removes each entry from both its Run list and its approval list, since switching can add an
  // approval value that SetUp never wrote. Deleting a value that is absent does no harm.
  void TearDown() override {
    for (const auto& [source, name] : entries) {
      const startupSource& s = startupSources()[source];
      RegDeleteKeyValueW(rootKey(s.root), base::utf16(s.run).c_str(), base::utf16(name).c_str());
      RegDeleteKeyValueW(rootKey(s.root), base::utf16(s.approval).c_str(),
                         base::utf16(name).c_str());
    }
  }

  // Ours among whatever else the prefix starts.
  std::vector<startupItem> listed() {
    std::vector<startupItem> ours;
    // Matching the "Tsr" prefix keeps the listing's order, which the tests rely on when they index
    // the result by position.
    for (const auto& item : listStartup())
      if (item.name.rfind("Tsr", 0) == 0) ours.push_back(item);
    return ours;
  }

  std::vector<uint8_t> approval(int source, const std::string& name) {
    const startupSource& s = startupSources()[source];
    return sys::readBinary(s.root, s.approval, name).bytes;
  }

  const std::vector<std::pair<int, std::string>> entries = {
      {0, "TsrChat"}, {1, "TsrAudio"}, {2, "TsrLegacy"}};
};

TEST_F(Startup, ListsAllThreeRunListsWithTheirState) {
  // The command is shown as stored: %ProgramFiles% stays unexpanded.
  EXPECT_EQ(base::encode(base::Json(listed())),
            R"([{"source":0,"name":"TsrChat","command":"\"C:\\Chat\\chat.exe\" --minimized",)"
            R"("scope":"Just you","enabled":false},)"
            R"({"source":1,"name":"TsrAudio","command":"%ProgramFiles%\\Audio\\tray.exe",)"
            R"("scope":"All users","enabled":true},)"
            R"({"source":2,"name":"TsrLegacy","command":"","scope":"All users","enabled":true}])");
}

TEST_F(Startup, SwitchingWritesTheTwelveBytesAndLeavesTheRunEntryAlone) {
  // The two readings bracket the switch, so the stamp it writes must fall between them.
  const uint64_t before = nowFileTime();
  ASSERT_FALSE(actionSetStartup({2, "TsrLegacy", false}).error);
  const uint64_t after = nowFileTime();
  // The 32-bit entry's flag goes to Run32, never to Run.
  EXPECT_FALSE(sys::readBinary("HKLM", startupSources()[1].approval, "TsrLegacy").found);
  const std::vector<uint8_t> off = approval(2, "TsrLegacy");
  ASSERT_EQ(off.size(), 12u);
  EXPECT_EQ(std::vector<uint8_t>(off.begin(), off.begin() + 4), (std::vector<uint8_t>{3, 0, 0, 0}));
  uint64_t stamp = 0;
  // Rebuilds the time from bytes 4 to 11, where byte 4 is the lowest.
  for (int i = 0; i < 8; ++i) stamp |= static_cast<uint64_t>(off[4 + i]) << (8 * i);
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
  EXPECT_FALSE(listed()[2].enabled);

  ASSERT_FALSE(actionSetStartup({0, "TsrChat", true}).error);
  EXPECT_EQ(approval(0, "TsrChat"), (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(listed()[0].enabled);
  // Switching must leave both the type and the text of the Run value unchanged.
  const sys::SavedValue run = sys::readValue("HKCU", startupSources()[0].run, "TsrChat");
  EXPECT_EQ(run.Type, sys::kRegSz);
  EXPECT_EQ(run.SZ, "\"C:\\Chat\\chat.exe\" --minimized");
  EXPECT_EQ(sys::readValue("HKLM", startupSources()[2].run, "TsrLegacy").DW, 1u);
}

// Names are compared with exact case, though the registry itself ignores case, and only within the
// given source: TsrChat exists in source 0, so asking for it in source 1 fails.
TEST_F(Startup, RefusesAnUnknownSourceAndAVanishedEntry) {
  struct Case {
    int source;
    const char* name;
    const char* error;
  } cases[] = {
      {3, "TsrChat", "unknown startup location"},
      {-1, "TsrChat", "unknown startup location"},
      {0, "tsrchat", "tsrchat is no longer set to start with Windows"},
      {1, "TsrChat", "TsrChat is no longer set to start with Windows"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(actionSetStartup({c.source, c.name, false}).error.message(), c.error) << c.name;
  // A refused switch must not leave an approval value behind for an entry that doesn't exist.
  EXPECT_FALSE(sys::readBinary("HKLM", startupSources()[1].approval, "TsrChat").found);
}

}  // namespace
}  // namespace maint
