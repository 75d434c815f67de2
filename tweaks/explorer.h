// Restarting Explorer so that shell changes (the classic context menu) show.
#pragma once

#include "base/error.h"

namespace tweaks {

// Ends every explorer.exe with taskkill and gives Windows 2.5 seconds to start it again; the
// program does not start Explorer itself. taskkill's bare exit error is the error.
base::Error restartExplorer();

}  // namespace tweaks
