// Program version numbers: major.minor.patch, compared number by number.
#pragma once

#include <array>
#include <string_view>

namespace update {

// Reads "v3.9.3", "3.9.3-beta2" or "4" as three numbers; a part that is missing or does not
// read as a number counts as 0, and anything after the third part is ignored.
std::array<long long, 3> parseVersion(std::string_view text);

// Whether version a is strictly newer than version b.
bool newer(std::string_view a, std::string_view b);

}  // namespace update
