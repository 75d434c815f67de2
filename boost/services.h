// Stopping and starting Windows services through the service control manager, and the two
// service actions of the page: the list of unneeded services and stopping chosen ones.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/handle.h"
#include "boost/service_rules.h"

namespace boost {

// The local service control manager with full access.
base::Result<base::UniqueScHandle> openServiceManager();
// Test programs only: the manager refuses every connection with this system error, as it does
// a program without the rights; 0 lets connections through again. (Wine's manager cannot be
// made to refuse.)
void refuseServiceManagerForTests(unsigned long code);
// The names of every Win32 service, in the manager's order; empty when the listing fails.
std::vector<std::string> listServiceNames(SC_HANDLE manager);

// How long a stop is waited for.
constexpr int kStopWaitMs = 6000;

// Stops one service and waits up to `waitMs` for it to reach the stopped state. `asking`, when
// given, runs just before the stop is requested of a running service, so that a caller can
// record the service before it may stop.
stopAnswer stopOne(SC_HANDLE manager, const std::string& name, int waitMs = kStopWaitMs,
                   const std::function<void()>& asking = nullptr);
// The services the service depends on, as the manager has them; load-order groups are left
// out (they hold drivers and core services, which no boost stops). Empty when the service
// cannot be opened or read.
std::vector<std::string> dependenciesOf(SC_HANDLE manager, const std::string& name);
// Stops the services with `stopOne`, those that depend on each other (`stopChains`) one after
// another in the order given, all others at the same time; the answers in the order of the
// names. `asking`, when given, runs with the name's position before a running service is asked
// to stop, one call at a time.
std::vector<stopAnswer> stopTogether(SC_HANDLE manager, const std::vector<std::string>& names,
                                     int waitMs = kStopWaitMs,
                                     const std::function<void(size_t)>& asking = nullptr);
// Starts one service without arguments; a service that can no longer be opened is skipped
// (`opened` false). A service still stopping is waited for (up to `waitMs`) first, since a
// start cannot overtake its stop.
struct startAnswer {
  bool opened = false;
  base::Error error;
  unsigned long code = 0;  // the system error of a failed start

  // A start refused because the service runs already counts as started.
  bool started() const;
};
startAnswer startOne(SC_HANDLE manager, const std::string& name, int waitMs = kStopWaitMs);

std::string friendlySvcErr(unsigned long code);

// The fixed table followed by the entries of the service tweaks.
std::vector<boostService> allBoostServices();
// The entries of which at least one service is installed, each with whether it runs now.
std::vector<unneededService> listUnneededServices();
// Stops the chosen entries, keeps them off after a restart through their tweaks when asked,
// then closes every non-essential process.
base::Result<servicesReport> stopUnneededServices(const std::vector<std::string>& ids,
                                                  bool keepOff);

}  // namespace boost
