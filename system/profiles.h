// The user profiles of the PC, and their settings hives: what a run as SYSTEM goes through to
// reach every account's own settings.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace sys {

struct userProfile {
  std::string sid;   // "S-1-5-21-…"
  std::string hive;  // the profile's NTUSER.DAT
};

// The profiles Windows lists under ProfileList that belong to real accounts (SIDs S-1-5-21-…;
// the system's own service accounts are left out), in SID order.
std::vector<userProfile> userProfiles();

// An account's hive reachable under HKEY_USERS\<sid> for as long as this lives: the one Windows
// has loaded (the account is signed in), else the profile's file loaded for the while and
// unloaded again. error says why it could not be reached (the file is in use elsewhere or
// damaged, or there is none).
class ReachedHive {
 public:
  explicit ReachedHive(const userProfile& profile);
  ~ReachedHive();
  ReachedHive(const ReachedHive&) = delete;
  ReachedHive& operator=(const ReachedHive&) = delete;
  base::Error error;

 private:
  std::string loadedSid_;  // set when this loaded the file, to unload it
};

}  // namespace sys
