// Windows error codes as Windows' own message text.
#pragma once

#include <string>

#include "base/error.h"

namespace base {

// The system's message for a Windows error code, without its closing full stop and line
// break; "Windows error N" when the system has no text for it.
std::string winErrorText(unsigned long code);
Error winError(unsigned long code);
// The calling thread's last Windows error as an Error.
Error lastError();

}  // namespace base
