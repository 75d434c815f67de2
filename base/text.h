// Small text helpers shared by every folder.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// printf-style formatting into a std::string.
std::string strf(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
std::string vstrf(const char* format, va_list args);

// The text as a double-quoted literal with escapes: quote("a\"b") is "\"a\\\"b\"".
// Control characters and invalid bytes are escaped; other characters stay as they are.
std::string quote(std::string_view text);

// ASCII-only case folding, as Windows compares executable names and paths.
std::string lower(std::string_view text);
bool equalFold(std::string_view a, std::string_view b);
bool startsWithFold(std::string_view text, std::string_view prefix);

// White space: space, tab, CR, LF, VT, FF.
bool isSpace(char c);

// Leading and trailing white space removed.
std::string_view trim(std::string_view text);

std::vector<std::string> split(std::string_view text, char separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);

// Every run of white space collapsed into a single space, ends trimmed.
std::string collapseSpaces(std::string_view text);

}  // namespace base
