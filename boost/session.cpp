#include "boost/session.h"

#include <windows.h>
#include <shlobj.h>

#include "base/files.h"
#include "base/folders.h"
#include "base/utf.h"
#include "core/datadir.h"
#include "core/state_access.h"
#include "core/settings.h"

namespace boost {

namespace {

boostSession session;
// Set when a bad session file could not be moved aside: it must then never be replaced.
bool saveBlocked = false;

std::mutex sinkLock;
std::function<void(const std::string&)> eventSink;

// The folders apps install under, from the system, never the environment: a root set to a
// drive or the Windows folder would have the guard close everything that starts there.
std::vector<std::string> programRoots() {
  std::vector<std::string> roots;
  for (const KNOWNFOLDERID* id :
       {&FOLDERID_LocalAppData, &FOLDERID_RoamingAppData, &FOLDERID_ProgramFiles,
        &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramData})
    if (auto known = base::knownFolder(*id); known.ok()) roots.push_back(known.value);
  return roots;
}

// Folders that hold many apps: the program roots (as the system and as the environment name
// them), the Store's package folder, the temp folders and the users' folders.
std::vector<std::string> sharedFolders() {
  std::vector<std::string> shared = programRoots();
  for (const char* name :
       {"LOCALAPPDATA", "APPDATA", "ProgramFiles", "ProgramFiles(x86)", "ProgramData"})
    shared.push_back(base::getEnv(name));
  for (const KNOWNFOLDERID* id : {&FOLDERID_UserProfiles, &FOLDERID_Public})
    if (auto known = base::knownFolder(*id); known.ok()) shared.push_back(known.value);
  const size_t named = shared.size();
  for (size_t i = 0; i < named; ++i) {
    if (shared[i].empty()) continue;
    shared.push_back(base::joinPath(shared[i], "WindowsApps"));
    shared.push_back(base::joinPath(shared[i], "Temp"));
  }
  shared.push_back(base::joinPath(base::windowsFolder(), "Temp"));
  wchar_t temp[MAX_PATH + 1];
  if (const DWORD n = GetTempPathW(MAX_PATH + 1, temp); n > 0 && n <= MAX_PATH)
    shared.push_back(base::utf8(std::wstring_view(temp, n)));
  return shared;
}

}  // namespace

std::mutex& boostLock() {
  static std::mutex lock;
  return lock;
}

boostSession& currentSession() {
  return session;
}

std::string sessionPath() {
  return base::joinPath(core::dataDir(), "boost-session.json");
}

void loadSession() {
  std::lock_guard guard(boostLock());
  session = {};
  saveBlocked = false;
  const std::string path = sessionPath();
  if (!base::pathExists(path)) return;
  auto text = core::readStateFile(path);
  if (text.refused) return;
  base::Result<base::Json> doc;
  if (!text.error) doc = base::decode(text.text);
  boostSession loaded;
  if (text.error || !doc.ok() || base::fromJson(doc.value, loaded) || !doc.value.is_object()) {
    if (!base::keepAside(path).ok()) saveBlocked = true;
    return;
  }
  session = std::move(loaded);
  // A session written before shared folders were refused must not make the guard close
  // everything under one.
  if (session.dirs) {
    const std::vector<std::string> shared = sharedFolders();
    std::erase_if(*session.dirs, [&](const std::string& d) { return isSharedFolder(d, shared); });
  }
}

void saveSession() {
  if (saveBlocked) return;
  const std::string path = sessionPath();
  if (!session.active) {
    DeleteFileW(base::utf16(path).c_str());
    return;
  }
  base::makeDirs(base::dirOf(path));
  core::writeStateFile(path, base::encodeFile(base::Json(session)));
}

std::string installDir(const std::string& fullPath) {
  const std::string dir = installDirUnder(fullPath, programRoots());
  return isSharedFolder(dir, sharedFolders()) ? std::string() : dir;
}

void rememberClosed(const std::string& base, const std::string& fullPath) {
  rememberClosedIn(session, base, fullPath.empty() ? std::string() : installDir(fullPath));
}

boostStatusView boostStatus() {
  boostStatusView view;
  {
    std::lock_guard guard(boostLock());
    view.session = session;
  }
  view.Auto = core::settingsSnapshot().autoBoost;
  return view;
}

base::Result<boostStatusView> setBoostOptions(const std::string& mode, bool autoBoost) {
  boostStatusView before = boostStatus();
  base::Error saved = core::updateSettings([&](core::appSettings& s) {
    s.boostMode = mode == "close" ? "close" : "pause";
    s.autoBoost = autoBoost;
  });
  return {std::move(before), std::move(saved)};
}

void setBoostEventSink(std::function<void(const std::string& script)> sink) {
  std::lock_guard guard(sinkLock);
  eventSink = std::move(sink);
}

void notifyBoost(const std::string& what, const boostReport& report) {
  const base::Json event{{"what", what}, {"report", report}};
  const std::string script =
      "window.__boostEvent && window.__boostEvent(" + base::encode(event) + ")";
  std::lock_guard guard(sinkLock);
  if (eventSink) eventSink(script);
}

}  // namespace boost
