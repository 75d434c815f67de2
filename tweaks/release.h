// The edition and build of the Windows the program runs on, as the registry names them.
#pragma once

#include "tweaks/scope.h"

namespace tweaks {

// From HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion: EditionID (or ProductName) and
// CurrentBuildNumber (or CurrentBuild). What cannot be read stays unknown.
windowsRelease currentRelease();

// The build number in a registry text; 0 unless it is all digits and of a sane length.
unsigned buildFrom(const std::string& text);

}  // namespace tweaks
