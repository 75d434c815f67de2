// Real services for tests: the service stand-in (standins/service) registered with Wine's
// service control manager under the name of a Windows service the boost knows, started, and
// removed again afterwards. It stands in for the Windows service it is named after. Services
// the prefix holds are reached through the same helpers.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/handle.h"

namespace testsupport {

class TestService {
 public:
  // Registers the stand-in as `name` with the stand-in's flags (--stop-ms N, --no-stop,
  // --fail-restart) and starts it; throws when it does not come up running.
  // `dependsOn` names the services it depends on, as the manager records them.
  explicit TestService(const std::string& name, const std::string& flags = "",
                       const std::vector<std::string>& dependsOn = {});
  // Stops it (killing a service that does not stop) and deletes it.
  ~TestService();
  TestService(const TestService&) = delete;
  TestService& operator=(const TestService&) = delete;

  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// The service's state as the manager reports it (SERVICE_RUNNING …), 0 when it cannot be
// opened or queried.
DWORD serviceState(const std::string& name);
// Waits up to `ms` for the state; the state reached last.
DWORD waitForState(const std::string& name, DWORD state, int ms = 10000);
// Starts an installed service (such as one the prefix holds) and waits for it to run.
bool ensureRunning(const std::string& name);
// The process a running service runs in; 0 when it is not running.
DWORD serviceProcess(const std::string& name);

}  // namespace testsupport
