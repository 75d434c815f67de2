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
  // From the system, never the environment: a root set to a drive or the Windows folder would
  // have the guard close everything that starts there.
  std::vector<std::string> roots;
  for (const KNOWNFOLDERID* id :
       {&FOLDERID_LocalAppData, &FOLDERID_RoamingAppData, &FOLDERID_ProgramFiles,
        &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramData})
    if (auto known = base::knownFolder(*id); known.ok()) roots.push_back(known.value);
  return installDirUnder(fullPath, roots);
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
