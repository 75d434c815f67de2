// Program-wide facts: the version and whether this process runs with administrator rights.
#pragma once

#include <string>

namespace core {

inline constexpr const char* kVersion = "3.9.3";

// The text every build of the program carries in its resources, beside its manifest's identity
// line, and the description of the restore points it makes. It is put together at run time, so
// that only the program's resource holds it whole: a program that merely uses it (a test
// program, say) is never taken for a copy of the program.
std::string copyMarker();

// Whether the process token is elevated; worked out once while the program initialises.
bool elevated();

}  // namespace core
