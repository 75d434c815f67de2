#include "boost/actions.h"

#include "boost/apps.h"
#include "boost/memory.h"

namespace boost {

base::Reply actionApps(const base::RawArgs&) {
  return base::replyWith(listBackgroundApps());
}

base::Reply actionCloseApps(const base::RawArgs& raw) {
  std::vector<std::string> names;
  if (base::Error e = base::args(raw, names)) return base::replyError(e);
  return base::replyWith(closeApps(names));
}

base::Reply actionClosableApps(const base::RawArgs&) {
  return base::replyWith(closableApps());
}

base::Reply actionSetKeepOpen(const base::RawArgs& raw) {
  std::vector<std::string> names;
  if (base::Error e = base::args(raw, names)) return base::replyError(e);
  return base::replyOr(nullptr, setKeepOpen(names));
}

base::Reply actionReleaseMemory(const base::RawArgs&) {
  return base::replyWith(releaseMemory());
}

}  // namespace boost
