#include "tweaks/tool_parse.h"

#include <cctype>

#include "base/text.h"

namespace tweaks {

namespace {

bool isHex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool guidAt(std::string_view text, size_t at) {
  static const int groups[] = {8, 4, 4, 4, 12};
  for (int g = 0; g < 5; ++g) {
    if (g > 0) {
      if (at >= text.size() || text[at] != '-') return false;
      ++at;
    }
    for (int i = 0; i < groups[g]; ++i, ++at)
      if (at >= text.size() || !isHex(text[at])) return false;
  }
  return true;
}

// The hexadecimal number after the label at each occurrence (white space, "0x", digits); the
// last one wins.
bool lastIndexAfter(const std::string& text, const std::string& label, uint64_t& value) {
  bool found = false;
  for (size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
    size_t p = at + label.size();
    const size_t spaceStart = p;
    while (p < text.size() && base::isSpace(text[p])) ++p;
    if (p == spaceStart || text.compare(p, 2, "0x") != 0) continue;
    p += 2;
    const size_t digits = p;
    uint64_t number = 0;
    while (p < text.size() && isHex(text[p])) {
      const char c = text[p++];
      number = number * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    if (p == digits) continue;
    value = number;
    found = true;
  }
  return found;
}

}  // namespace

std::string firstGuid(std::string_view text) {
  for (size_t at = 0; at + 36 <= text.size(); ++at)
    if (guidAt(text, at)) return base::lower(text.substr(at, 36));
  return {};
}

PowerIndexes parsePowerIndexes(std::string_view text) {
  const std::string folded = base::lower(text);
  PowerIndexes out;
  const bool ac = lastIndexAfter(folded, "current ac power setting index:", out.ac);
  const bool dc = lastIndexAfter(folded, "current dc power setting index:", out.dc);
  out.found = ac || dc;
  return out;
}

BcdElement parseBcdElement(std::string_view text, std::string_view setting) {
  for (const auto& line : base::split(text, '\n')) {
    const auto f = base::split(base::collapseSpaces(line), ' ');
    if (f.size() >= 2 && base::equalFold(f[0], setting)) return {base::lower(f[1]), true};
  }
  return {};
}

std::string parseTaskState(std::string_view csv) {
  const std::string folded = base::lower(csv);
  if (folded.find("\"disabled\"") != std::string::npos) return "disabled";
  if (folded.find("\"running\"") != std::string::npos) return "running";
  return "ready";
}

}  // namespace tweaks
