/*
 * Runs the same pairs of bytes and text through the encoder and the decoder, then checks that
 * malformed text yields no value.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace base {
namespace {

TEST(Base64, StandardAlphabetWithPadding) {
  // The last pair splits into the six-bit values 63, 63, 56 and 62, so both / and + occur.
  struct Case {
    std::vector<uint8_t> bytes;
    std::string text;
  } cases[] = {{{}, ""},
               {{'f'}, "Zg=="},
               {{'f', 'o'}, "Zm8="},
               {{'f', 'o', 'o'}, "Zm9v"},
               {{'f', 'o', 'o', 'b'}, "Zm9vYg=="},
               {{0xff, 0xfe, 0x3e}, "//4+"}};
  for (const Case& c : cases) {
    EXPECT_EQ(base64Encode(c.bytes), c.text);
    EXPECT_EQ(base64Decode(c.text), c.bytes) << c.text;
  }
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zm=v", "Zg==Zg==", "Zm9v-_"})
    EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
}

}  // namespace
}  // namespace base
