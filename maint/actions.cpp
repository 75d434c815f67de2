#include "maint/actions.h"

#include "maint/sysinfo.h"

namespace maint {

base::Reply actionSystem(const base::RawArgs&) {
  return base::replyWith(getSysInfo());
}

base::Reply actionUsage(const base::RawArgs&) {
  return base::replyWith(getUsage());
}

}  // namespace maint
