// Handlers of the actions that belong to the application shell itself.
#pragma once

#include "base/action.h"

namespace app {

base::Reply actionElevation(const base::RawArgs& raw);
base::Reply actionRunAsAdmin(const base::RawArgs& raw);
base::Reply actionFullscreen(const base::RawArgs& raw);
base::Reply actionOpenURL(const base::RawArgs& raw);
base::Reply actionOpenDiscord(const base::RawArgs& raw);
base::Reply actionActivity(const base::RawArgs& raw);

}  // namespace app
