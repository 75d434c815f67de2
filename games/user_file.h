// The settings files of the user's games, written so that none is ever left damaged: through
// base::writeFileAtomic, keeping what the file was (attributes, read-only included, times and
// access rights) and refusing a link in its place.
#pragma once

#include <string>

#include "base/error.h"
#include "base/files.h"

namespace games {

inline constexpr base::WriteOptions kUserFile{.access = nullptr, .keepExisting = true};

// Copies every byte of `from` to `to`, making the destination's folder first; the
// destination is replaced whole. A link in either place is refused.
base::Error copyFile(const std::string& from, const std::string& to);

// The path's status can be read and it carries the read-only attribute.
bool isReadOnly(const std::string& path);
base::Error setReadOnly(const std::string& path, bool on);

}  // namespace games
