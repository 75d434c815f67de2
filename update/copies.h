// Recognising a copy of this program on disk and reading its version.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace update {

// The sizes between which a file can be a copy of the program.
inline constexpr long long kMinCopySize = 1048576;
inline constexpr long long kMaxCopySize = 67108864;

// The version of the program image in bytes: nothing when the bytes are not a Windows
// program carrying the marker; the identity line's first three numbers when it has one,
// else "1.0.0".
std::optional<std::string> imageVersion(std::string_view bytes);

// The version of the program copy at path, or nothing when the file is not one (missing, a
// folder, outside 1 to 64 MiB, unreadable, or not the program).
std::optional<std::string> tessaruneVersionOf(const std::string& path);

}  // namespace update
