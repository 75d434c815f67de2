#include "app/shell_actions.h"

#include <map>

#include "app/activity.h"
#include "app/program.h"

namespace app {

base::Reply actionElevation(const base::RawArgs&) {
  return base::replyWith(std::map<std::string, bool>{{"admin", elevated()}});
}

base::Reply actionActivity(const base::RawArgs&) {
  return base::replyWith(readActivity());
}

}  // namespace app
