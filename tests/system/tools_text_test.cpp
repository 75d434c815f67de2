#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "base/utf.h"
#include "system/tools.h"

namespace {

TEST(FirstLine, TrimsCutsAndFallsBack) {
  struct Case {
    std::string text, want;
  } cases[] = {
      {"  \r\n  Access is denied.\r\nmore detail\r\n", "Access is denied."},
      {"one\rtwo", "one"},
      {"", "failed"},
      {" \r\n\t ", "failed"},
      {std::string(180, 'x'), std::string(180, 'x')},
      {std::string(181, 'x'), std::string(180, 'x') + "…"},
  };
  for (const auto& c : cases) EXPECT_EQ(sys::firstLine(c.text), c.want) << c.text;
}

TEST(FirstLine, NeverSplitsACharacterAtTheCut) {
  // 179 ASCII bytes then a 3-byte character straddling byte 180: the whole character goes.
  const std::string text = std::string(179, 'a') + "€€€";
  EXPECT_EQ(sys::firstLine(text), std::string(179, 'a') + "…");
  // A 2-byte character ending exactly at byte 180 stays.
  const std::string fits = std::string(178, 'a') + "é" + "tail";
  EXPECT_EQ(sys::firstLine(fits), std::string(178, 'a') + "é…");
}

TEST(CommandLine, EveryArgumentSurvivesTheRoundTrip) {
  const std::vector<std::string> args = {"/q",
                                         "scheme_current",
                                         "",
                                         "with space",
                                         "say \"hi\"",
                                         "C:\\Program Files\\",
                                         "trailing\\\\",
                                         "a\\\"b",
                                         "$ProgressPreference='SilentlyContinue'; (Get-MMAgent)",
                                         "\\Microsoft\\Windows\\Maps\\MapsUpdateTask",
                                         "ünïcode"};
  const std::string line = sys::commandLine("C:\\Tools dir\\tool.exe", args);
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(base::utf16(line).c_str(), &argc);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(argc, static_cast<int>(args.size()) + 1);
  EXPECT_EQ(base::utf8(argv[0]), "C:\\Tools dir\\tool.exe");
  for (size_t i = 0; i < args.size(); ++i) EXPECT_EQ(base::utf8(argv[i + 1]), args[i]) << i;
  LocalFree(argv);
}

}  // namespace
