#include "update/version.h"

#include "base/text.h"

namespace update {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

long long readPart(std::string_view part) {
  while (!part.empty() && !isDigit(part.front())) part.remove_prefix(1);
  while (!part.empty() && !isDigit(part.back())) part.remove_suffix(1);
  // The number is the run of digits it begins with: "3-beta2" reads as 3.
  long long value = 0;
  for (char c : part) {
    if (!isDigit(c)) break;
    if (value > (9223372036854775807LL - 9) / 10) return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::array<long long, 3> parseVersion(std::string_view text) {
  text = base::trim(text);
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  const auto parts = base::split(text, '.');
  std::array<long long, 3> version{0, 0, 0};
  for (size_t i = 0; i < 3 && i < parts.size(); ++i) version[i] = readPart(parts[i]);
  return version;
}

bool newer(std::string_view a, std::string_view b) {
  const auto va = parseVersion(a), vb = parseVersion(b);
  for (size_t i = 0; i < 3; ++i)
    if (va[i] != vb[i]) return va[i] > vb[i];
  return false;
}

}  // namespace update
