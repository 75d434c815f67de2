// Registry access against Wine's real registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "base/json.h"
#include "tests/support/registry.h"
#include "system/registry.h"

using namespace sys;
using namespace tweaktest;

TEST(Registry, ExpandSzIsSavedUnexpandedAndRestoredWithItsType) {
  TestKey key("ExpandSz");
  rawWriteText("HKCU", key.path(), "Path", REG_EXPAND_SZ, "%SystemRoot%\\x");
  SavedValue saved = readValue("HKCU", key.path(), "Path");
  EXPECT_TRUE(saved.Existed);
  EXPECT_EQ(saved.Type, 2u);
  EXPECT_EQ(saved.SZ, "%SystemRoot%\\x");

  ASSERT_FALSE(writeChange(sz("HKCU", key.path(), "Path", "other")));
  EXPECT_EQ(rawRead("HKCU", key.path(), "Path").type, uint32_t(REG_SZ));
  ASSERT_FALSE(restoreValue(saved));
  RawValue back = rawRead("HKCU", key.path(), "Path");
  EXPECT_EQ(back.type, uint32_t(REG_EXPAND_SZ));
  EXPECT_EQ(rawText(back), "%SystemRoot%\\x");
}

TEST(Registry, ChangeIsSetComparesTypeAndValue) {
  TestKey key("IsSet");
  rawWriteText("HKCU", key.path(), "Expand", REG_EXPAND_SZ, "abc");
  rawWriteText("HKCU", key.path(), "Digits", REG_SZ, "5");
  rawWriteDword("HKCU", key.path(), "Number", 5);
  struct Case {
    RegChange change;
    bool set;
  } cases[] = {
      {sz("HKCU", key.path(), "Expand", "abc"), true},
      {sz("HKCU", key.path(), "Expand", "ABC"), false},
      {sz("HKCU", key.path(), "Expand", "abc "), false},
      {dw("HKCU", key.path(), "Digits", 5), false},
      {sz("HKCU", key.path(), "Digits", "5"), true},
      {dw("HKCU", key.path(), "Number", 5), true},
      {dw("HKCU", key.path(), "Number", 6), false},
      {sz("HKCU", key.path(), "Number", "5"), false},
      {dw("HKCU", key.path(), "Missing", 0), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(changeIsSet(c.change), c.set) << c.change.Name << " " << c.change.Kind;
}

TEST(Registry, MissingKeyReadsAbsentAndRestoresWithoutCreatingIt) {
  TestKey key("Missing");
  SavedValue saved = readValue("HKCU", key.sub("Nope"), "Value");
  EXPECT_FALSE(saved.Existed);
  EXPECT_EQ(saved.Type, 0u);
  EXPECT_EQ(saved.Root, "HKCU");
  EXPECT_FALSE(restoreValue(saved));
  EXPECT_FALSE(restoreValue(saved));
  EXPECT_FALSE(keyExists("HKCU", key.sub("Nope")));
  EXPECT_FALSE(rawKeyExists("HKCU", key.sub("Nope")));
}

// What a backup is made of: only a missing key or value may read as absent. (Access denied
// cannot be made under Wine, which keeps no access rights on registry keys; a DWORD of three
// bytes stands for every other read failure.)
TEST(Registry, ReadSavedFailsOnAnythingButAMissingValue) {
  TestKey key("ReadSaved");
  rawWrite("HKCU", key.path(), "Short", REG_DWORD, {1, 2, 3});
  rawWriteDword("HKCU", key.path(), "Dword", 9);

  auto shortDword = readSaved("HKCU", key.path(), "Short");
  EXPECT_EQ(shortDword.error.message(), "couldn't read HKCU\\" + key.path() +
                                            "\\Short: a number value of 3 bytes instead of 4");
  auto dword = readSaved("HKCU", key.path(), "Dword");
  EXPECT_FALSE(dword.error);
  EXPECT_TRUE(dword.value.Existed);
  EXPECT_EQ(dword.value.DW, 9u);
  for (const auto& [path, name] : {std::pair{key.path(), "Missing"}, {key.sub("Gone"), "V"}}) {
    auto missing = readSaved("HKCU", path, name);
    EXPECT_FALSE(missing.error) << missing.error.message();
    EXPECT_FALSE(missing.value.Existed);
    EXPECT_EQ(missing.value.Type, 0u);
  }
}

// A key removed after the value was saved (an uninstalled service) is not made again.
TEST(Registry, RestoreNeverMakesAKeyRemovedSince) {
  TestKey key("Removed");
  const std::string service = key.sub("Service");
  rawWriteDword("HKCU", service, "Start", 2);
  rawWriteDword("HKCU", service, "Other", 1);
  const SavedValue start = readValue("HKCU", service, "Start");
  const SavedValue other = readValue("HKCU", service, "Absent");
  rawDeleteTree("HKCU", service);
  EXPECT_FALSE(restoreValue(start));
  EXPECT_FALSE(restoreValue(other));
  EXPECT_FALSE(rawKeyExists("HKCU", service));
}

TEST(Registry, WriteCreatesTheKeyChainAndUndoRemovesOnlyTheValue) {
  TestKey key("Chain");
  const std::string deep = key.sub("A\\B\\C");
  SavedValue before = readValue("HKCU", deep, "V");
  ASSERT_FALSE(writeChange(dw("HKCU", deep, "V", 7)));
  RawValue v = rawRead("HKCU", deep, "V");
  EXPECT_EQ(v.type, uint32_t(REG_DWORD));
  EXPECT_EQ(rawDword(v), 7u);
  ASSERT_FALSE(restoreValue(before));
  EXPECT_FALSE(rawRead("HKCU", deep, "V").found);
  EXPECT_TRUE(keyExists("HKCU", deep));
}

TEST(Registry, BinaryValuesAndOddSizes) {
  TestKey key("Binary");
  rawWrite("HKCU", key.path(), "Empty", REG_BINARY, {});
  rawWrite("HKCU", key.path(), "Bytes", REG_BINARY, {1, 2, 3});
  rawWrite("HKCU", key.path(), "Short", REG_DWORD, {1, 2, 3});
  rawWriteDword("HKCU", key.path(), "Dword", 9);

  BinaryValue empty = readBinary("HKCU", key.path(), "Empty");
  EXPECT_TRUE(empty.found);
  EXPECT_TRUE(empty.bytes.empty());
  EXPECT_EQ(readBinary("HKCU", key.path(), "Bytes").bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(readBinary("HKCU", key.path(), "Dword").found);
  EXPECT_FALSE(readBinary("HKCU", key.path(), "Missing").found);

  SavedValue shortDword = readValue("HKCU", key.path(), "Short");
  EXPECT_FALSE(shortDword.Existed);
  EXPECT_EQ(shortDword.Type, 4u);

  ASSERT_FALSE(writeBinary("HKCU", key.sub("New"), "B", {0, 255}));
  RawValue b = rawRead("HKCU", key.sub("New"), "B");
  EXPECT_EQ(b.type, uint32_t(REG_BINARY));
  EXPECT_EQ(b.data, (std::vector<uint8_t>{0, 255}));
}

TEST(Registry, OtherValueTypesAreRestoredByteForByte) {
  TestKey key("Qword");
  const std::vector<uint8_t> qword = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<uint8_t> multi = {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0};
  rawWrite("HKCU", key.path(), "Q", REG_QWORD, qword);
  rawWrite("HKCU", key.path(), "M", REG_MULTI_SZ, multi);
  SavedValue q = readValue("HKCU", key.path(), "Q");
  SavedValue m = readValue("HKCU", key.path(), "M");
  EXPECT_EQ(q.Type, uint32_t(REG_QWORD));
  EXPECT_TRUE(q.SZ.empty());

  ASSERT_FALSE(writeChange(dw("HKCU", key.path(), "Q", 1)));
  ASSERT_FALSE(writeChange(sz("HKCU", key.path(), "M", "x")));
  ASSERT_FALSE(restoreValue(q));
  ASSERT_FALSE(restoreValue(m));
  RawValue rq = rawRead("HKCU", key.path(), "Q");
  RawValue rm = rawRead("HKCU", key.path(), "M");
  EXPECT_EQ(rq.type, uint32_t(REG_QWORD));
  EXPECT_EQ(rq.data, qword);
  EXPECT_EQ(rm.type, uint32_t(REG_MULTI_SZ));
  EXPECT_EQ(rm.data, multi);

  // The saved bytes survive the trip through backup.json.
  SavedValue decoded;
  ASSERT_FALSE(base::fromJson(base::Json(q), decoded));
  EXPECT_EQ(decoded, q);
}

TEST(Registry, RootIsCurrentUserOnlyForHkcuInAnyCase) {
  TestKey user("Roots");
  TestKey machine("Roots", "HKLM");
  for (const char* root : {"HKCU", "hkcu", "HkCu"}) {
    ASSERT_FALSE(writeChange(dw(root, user.path(), root, 1)));
    EXPECT_TRUE(rawRead("HKCU", user.path(), root).found) << root;
    EXPECT_EQ(readValue(root, user.path(), root).Root, root);
  }
  for (const char* root : {"HKLM", "", "HKEY_CURRENT_USER", "hkcu "}) {
    ASSERT_FALSE(writeChange(dw(root, machine.path(), root, 1)));
    EXPECT_TRUE(rawRead("HKLM", machine.path(), root).found) << root;
    EXPECT_FALSE(rawRead("HKCU", user.path(), root).found) << root;
  }
}

TEST(Registry, TextWithNulIsRefusedAndNothingIsWritten) {
  TestKey key("Nul");
  const std::string withNul("a\0b", 3);
  EXPECT_EQ(writeChange(sz("HKCU", key.path(), "V", withNul)).message(), "invalid argument");
  EXPECT_FALSE(rawRead("HKCU", key.path(), "V").found);
  EXPECT_EQ(writeChange(dw("HKCU", key.path(), withNul, 1)).message(), "invalid argument");
  EXPECT_TRUE(valueNames("HKCU", key.path()).empty());
}

TEST(Registry, TextReadsEndAtTheFirstNul) {
  TestKey key("ReadNul");
  rawWrite("HKCU", key.path(), "V", REG_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0});
  EXPECT_EQ(readValue("HKCU", key.path(), "V").SZ, "a");
}

TEST(Registry, ListsSubkeysAndValueNames) {
  TestKey key("Lists");
  rawWriteDword("HKCU", key.sub("One"), "x", 1);
  rawWriteDword("HKCU", key.sub("Two words"), "x", 1);
  rawWriteDword("HKCU", key.path(), "alpha", 1);
  rawWriteDword("HKCU", key.path(), "beta gamma", 1);
  auto keys = subKeys("HKCU", key.path());
  auto names = valueNames("HKCU", key.path());
  std::sort(keys.begin(), keys.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"One", "Two words"}));
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta gamma"}));
  EXPECT_TRUE(subKeys("HKCU", key.sub("Gone")).empty());
  EXPECT_TRUE(valueNames("HKCU", key.sub("Gone")).empty());
  EXPECT_TRUE(keyExists("hkcu", key.sub("One")));
  EXPECT_FALSE(keyExists("HKCU", key.sub("Gone")));
}

TEST(SavedValueJson, KeysInOrderWithEmptyFieldsLeftOut) {
  SavedValue absent{"HKCU", "P", "N", false, 0, 0, "", {}};
  EXPECT_EQ(base::encode(base::Json(absent)),
            R"({"root":"HKCU","path":"P","name":"N","existed":false,"type":0})");
  SavedValue number{"HKLM", "P", "", true, 4, 4294967295u, "", {}};
  EXPECT_EQ(base::encode(base::Json(number)),
            R"({"root":"HKLM","path":"P","name":"","existed":true,"type":4,"dw":4294967295})");
  SavedValue text{"HKCU", "P", "N", true, 1, 0, "x", {}};
  EXPECT_EQ(base::encode(base::Json(text)),
            R"({"root":"HKCU","path":"P","name":"N","existed":true,"type":1,"sz":"x"})");
  SavedValue bin{"HKCU", "P", "N", true, 3, 0, "", {0xfb, 0xff}};
  EXPECT_EQ(base::encode(base::Json(bin)),
            R"({"root":"HKCU","path":"P","name":"N","existed":true,"type":3,"bin":"+/8="})");
}

TEST(SavedValueJson, DecodingRefusesBadBase64) {
  SavedValue v;
  auto doc =
      base::decode(R"({"root":"HKCU","path":"P","name":"N","existed":true,"type":3,"bin":"+/8"})");
  ASSERT_TRUE(doc.ok());
  EXPECT_TRUE(base::fromJson(doc.value, v));
}
