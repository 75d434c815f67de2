// Which processes a walk over the process list may touch and which live in the Windows system
// folders: plain text rules, kept free of Windows calls.
#include <string>

#include "base/text.h"
#include "system/procs.h"

namespace sys {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool walkSkips(uint32_t pid, uint32_t ownPid) {
  return pid <= 4 || pid == ownPid;
}

bool ownSessionProc(const procOwner& proc, const procOwner& self) {
  return proc.known && self.known && proc.session == self.session && !proc.sid.empty() &&
         base::equalFold(proc.sid, self.sid);
}

bool isWindowsPathIn(std::string_view windowsFolder, std::string_view path) {
  const std::string p = base::lower(path);
  const std::string folder = base::lower(windowsFolder);
  if (!startsWith(p, folder)) return false;
  const std::string_view rest = std::string_view(p).substr(folder.size());
  for (std::string_view sub :
       {"\\system32\\", "\\syswow64\\", "\\systemapps\\", "\\immersivecontrolpanel\\"})
    if (startsWith(rest, sub)) return true;
  return false;
}

}  // namespace sys
