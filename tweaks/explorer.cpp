#include "tweaks/explorer.h"

#include <windows.h>

#include "tweaks/actions.h"
#include "tweaks/system_names.h"

namespace tweaks {

base::Error restartExplorer() {
  auto run = runTool("taskkill", {"/f", "/im", "explorer.exe"}, Output::discard);
  if (run.error) return run.error;
  Sleep(2500);
  return {};
}

base::Reply actionRestartExplorer(const base::RawArgs& raw) {
  if (base::Error e = base::args(raw)) return base::replyError(e);
  return base::replyError(restartExplorer());
}

}  // namespace tweaks
