#include "app/command_accounts.h"

#include <algorithm>

#include "app/command_line.h"
#include "app/console_out.h"
#include "base/text.h"
#include "core/activity.h"
#include "system/account.h"
#include "tweaks/tweak_list.h"

namespace app {

namespace {

// The worse of two answers, for a run over several accounts.
int worse(int a, int b) {
  for (int code : {int(kRefused), int(kCrashed), int(kSomeFailed), int(kRestart)})
    if (a == code || b == code) return code;
  return std::max(a, b);
}

// Goes back to the running account's own settings however the run ends.
struct ActingFor {
  explicit ActingFor(const std::string& sid) { sys::actForAccount(sid); }
  ~ActingFor() { sys::actForAccount(""); }
};

}  // namespace

int runForAccounts(const std::vector<sys::userProfile>& profiles,
                   const std::function<int()>& mode) {
  int code = kDone;
  for (const sys::userProfile& profile : profiles) {
    const std::string name = sys::accountNameOrGone(profile.sid);
    printLine("Account " + name + ":");
    const sys::ReachedHive hive(profile);
    if (hive.error) {
      const std::string line =
          "failed: couldn't reach the settings of " + name + ": " + hive.error.message();
      printLine(line);
      core::logActivity("Command line", line);
      code = worse(code, kSomeFailed);
      continue;
    }
    const ActingFor acting(profile.sid);
    code = worse(code, mode());
    if (code == kRefused) break;
  }
  return code;
}

bool perUserTweak(const std::string& id) {
  const tweaks::Tweak* tweak = tweaks::findTweak(id);
  if (!tweak || !tweak->Changes) return false;
  const std::vector<sys::RegChange> changes = tweak->Changes();
  return !changes.empty() && std::all_of(changes.begin(), changes.end(), [](const auto& c) {
    return base::equalFold(c.Root, "HKCU");
  });
}

}  // namespace app
