// Folders the system names: the Windows folder, the system folder and the known folders. They
// come from the system's own records, never from environment variables: an elevated program
// inherits the user's environment, and a standard user may set SystemRoot, ProgramData, TMP
// and the rest to any folder in HKCU\Environment.
#pragma once

#include <string>

#include "base/error.h"

struct _GUID;

namespace base {

// GetWindowsDirectory, or "C:\Windows" when it fails.
std::string windowsFolder();
// GetSystemDirectory, or "C:\Windows\System32" when it fails.
std::string systemFolder();
// A known folder by its id (FOLDERID_ProgramData, FOLDERID_LocalAppData, ...), never created.
Result<std::string> knownFolder(const _GUID& id);

}  // namespace base
