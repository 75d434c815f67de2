// Where the junk folders are, as pure rules on path texts: a folder is used only when it
// stands on a drive or a share and emptying it cannot reach a folder the user or Windows
// keeps (the Windows folder, the user's profile, or any folder above them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"

namespace maint {

// Whether the path starts at a drive ("C:\") or a share ("\\server\"), rather than at the
// working folder.
bool absolutePath(std::string_view path);

// Whether emptying `folder` would delete `kept`: the same folder, or one of the folders above
// it. Compared without regard to ASCII letter case, slashes or a closing backslash.
bool coversFolder(std::string_view folder, std::string_view kept);

// base + "\" + rest, or "" when base is empty or not absolute: an unset variable never turns
// into a folder below the working folder. An empty rest gives base itself.
std::string targetFolder(std::string_view base, std::string_view rest);

// The folder when it covers none of the kept folders, "" otherwise.
std::string unlessCovering(std::string folder, const std::vector<std::string>& kept);

// Why the user's temp folder (named by TMP or TEMP, which the user may set to anything) must not
// be emptied, or "" when it may: it is the profile's own default temp folder, or a folder named
// Temp or Tmp that is none of the kept folders (known user and system folders and every folder
// above them). `path` is only shown.
std::string tempRefusal(const std::string& path, const base::FileIdentity& folder,
                        const std::optional<base::FileIdentity>& defaultTemp,
                        const std::vector<base::FileIdentity>& kept);

}  // namespace maint
