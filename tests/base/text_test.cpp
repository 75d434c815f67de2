#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/text.h"
#include "base/utf.h"

namespace {

TEST(Utf, RoundTripsSurrogatePairsAndReplacesBrokenText) {
  const std::string text = "G\xC3\xA9n \xF0\x9F\x8E\xAE";  // "Gén 🎮"
  const std::wstring wide = base::utf16(text);
  ASSERT_EQ(wide.size(), 6u);
  EXPECT_EQ(wide[4], 0xD83C);
  EXPECT_EQ(wide[5], 0xDFAE);
  EXPECT_EQ(base::utf8(wide), text);

  EXPECT_FALSE(base::utf16Strict("a\xFF").has_value());
  EXPECT_FALSE(base::utf16Strict("\xED\xA0\x80").has_value());  // an encoded surrogate
  EXPECT_FALSE(base::utf16Strict("\xC0\xAF").has_value());      // an overlong slash
  EXPECT_EQ(base::utf16("a\xFF"
                        "b"),
            std::wstring(L"a\xFFFD"
                         L"b"));
  EXPECT_EQ(base::utf8(std::wstring(1, wchar_t(0xD800)) + L"x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(base::validUtf8("ok\xE2\x82"), "ok\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Quote, PrintsADoubleQuotedLiteralWithEscapes) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"nope", "\"nope\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {"a\nb\tc\r", "\"a\\nb\\tc\\r\""},
      {std::string("\x01\x7f", 2), "\"\\x01\\x7f\""},
      {"\xFF", "\"\\xff\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"\xE2\x80\xA8", "\"\\u2028\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(base::quote(c.in), c.out) << c.in;
}

TEST(Text, TrimsCollapsesAndFoldsCase) {
  EXPECT_EQ(base::trim("  a b \r\n"), "a b");
  EXPECT_EQ(base::collapseSpaces("  Intel(R)  Core(TM)   i7 "), "Intel(R) Core(TM) i7");
  EXPECT_TRUE(base::equalFold("Steam.EXE", "steam.exe"));
  EXPECT_TRUE(base::startsWithFold("C:\\WINDOWS\\system32", "c:\\windows"));
  EXPECT_EQ(base::split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(base::strf("%.1f MB freed", 1572864 / 1048576.0), "1.5 MB freed");
}

TEST(Clock, FormatsRfc3339WithOffsetOrZ) {
  const base::CivilTime t{2025, 3, 1, 14, 5, 9};
  EXPECT_EQ(base::rfc3339(t, 60), "2025-03-01T14:05:09+01:00");
  EXPECT_EQ(base::rfc3339(t, -330), "2025-03-01T14:05:09-05:30");
  EXPECT_EQ(base::rfc3339(t, 0), "2025-03-01T14:05:09Z");
  const std::string now = base::nowRfc3339();
  EXPECT_EQ(now.size() == 20 || now.size() == 25, true) << now;
  EXPECT_EQ(now[10], 'T');
}

}  // namespace
