/*
 * Finds the PC's account profiles in the registry and makes an account's hive reachable under
 * HKEY_USERS. userProfiles pairs a SID with the path of its NTUSER.DAT, and ReachedHive takes such
 * a pair: a hive that is already loaded is used as it is, otherwise the file is loaded under the
 * SID and unloaded by the destructor. Check error before using the hive.
 */
#include "system/profiles.h"

#include <windows.h>

#include <algorithm>

#include "base/security.h"
#include "base/text.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "system/registry.h"

namespace sys {

namespace {

constexpr const char* kProfileList = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

bool hiveLoaded(const std::string& sid) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_USERS, base::utf16(sid).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// A profile's path as the list keeps it, with its variables (%SystemDrive%) filled in.
std::string expanded(const std::string& text) {
  const std::wstring wide = base::utf16(text);
  wchar_t buffer[32768];
  const DWORD n = ExpandEnvironmentStringsW(wide.c_str(), buffer, 32768);
  // The returned count includes the closing NUL; above 32768 it is the size needed, so the
  // unexpanded text is used instead.
  return n == 0 || n > 32768 ? text : base::utf8(buffer);
}

}  // namespace

std::vector<userProfile> userProfiles() {
  std::vector<userProfile> profiles;
  for (const std::string& sid : subKeys("HKLM", kProfileList)) {
    if (!base::lower(sid).starts_with("s-1-5-21-")) continue;
    const std::string folder =
        textOf(readValue("HKLM", std::string(kProfileList) + "\\" + sid, "ProfileImagePath"));
    if (folder.empty()) continue;
    profiles.push_back({sid, expanded(folder) + "\\NTUSER.DAT"});
  }
  std::sort(profiles.begin(), profiles.end(),
            [](const userProfile& a, const userProfile& b) { return a.sid < b.sid; });
  return profiles;
}

ReachedHive::ReachedHive(const userProfile& profile) {
  if (hiveLoaded(profile.sid)) return;
  // Loading and unloading a hive needs both; SYSTEM and Administrators hold them.
  base::enablePrivilege("SeRestorePrivilege");
  base::enablePrivilege("SeBackupPrivilege");
  const LSTATUS rc =
      RegLoadKeyW(HKEY_USERS, base::utf16(profile.sid).c_str(), base::utf16(profile.hive).c_str());
  if (rc != ERROR_SUCCESS) {
    error = base::winError(rc);
    return;
  }
  // Set after a successful load, so the destructor leaves a hive alone that was loaded before.
  loadedSid_ = profile.sid;
}

ReachedHive::~ReachedHive() {
  if (!loadedSid_.empty()) RegUnLoadKeyW(HKEY_USERS, base::utf16(loadedSid_).c_str());
}

}  // namespace sys
