// UTF-8 (the program's text) and UTF-16 (the Win32 calls' text).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

// Converts UTF-8 to UTF-16; each invalid byte becomes U+FFFD.
std::wstring utf16(std::string_view text);

// Converts UTF-8 to UTF-16, or nothing when the text is not valid UTF-8.
std::optional<std::wstring> utf16Strict(std::string_view text);

// Converts UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8(std::wstring_view text);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string validUtf8(std::string_view text);

// Decodes one character at text[pos]; returns its code point and advances pos, or returns
// nothing and advances pos by one byte when the bytes there are not valid UTF-8.
std::optional<char32_t> nextCodePoint(std::string_view text, size_t& pos);

void appendUtf8(std::string& out, char32_t cp);

}  // namespace base
