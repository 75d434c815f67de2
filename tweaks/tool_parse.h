// Reading the answers of Windows' tools: the pieces of their output the function-backed
// tweaks rely on. Plain text in, values out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tweaks {

// The first GUID (8-4-4-4-12 hexadecimal digits, either case) in the text, lower-cased; empty
// when there is none.
std::string firstGuid(std::string_view text);

// The "Current AC/DC Power Setting Index: 0x…" lines of powercfg /q; the last of each wins.
struct PowerIndexes {
  uint64_t ac = 0;
  uint64_t dc = 0;
  bool found = false;  // at least one of the two lines was there
};
PowerIndexes parsePowerIndexes(std::string_view text);

// The value of a boot entry element in bcdedit /enum output, lower-cased.
struct BcdElement {
  std::string value;
  bool found = false;
};
BcdElement parseBcdElement(std::string_view text, std::string_view setting);

// A scheduled task's state from its schtasks CSV line: "disabled", "running" or "ready".
std::string parseTaskState(std::string_view csv);

}  // namespace tweaks
