// The boost session as a record: its JSON form, what a closed process adds to it and where an
// app is installed. Free of Windows calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace boost {

// A process suspended by a session in pause mode.
struct pausedProc {
  uint32_t pid = 0;
  std::string name;  // lower-case exe name when it was suspended
};
TESSARUNE_RECORD(pausedProc, pid, name)

using optionalList = std::optional<std::vector<std::string>>;

// The one boost session of the program. A cleared session has every field at its zero value
// (lists null); a new one has empty lists in services, paused, closed and apps.
struct boostSession {
  bool active = false;
  std::string started;  // RFC 3339, local time
  bool Auto = false;    // "auto": started by the game watcher
  std::string game;     // left out when empty
  optionalList services;
  optionalList svcNames;
  std::optional<std::vector<pausedProc>> paused;
  optionalList closed;
  optionalList apps;
  std::string mode;  // "close" or "pause"
  int blocked = 0;
  optionalList names;
  optionalList dirs;
};
void to_json(base::Json& j, const boostSession& s);
base::Error decodeInto(const base::Json& raw, boostSession& s);

// The result of a boost or a restore, and the payload of the page event.
struct boostReport {
  boostSession session;
  int services = 0;
  int apps = 0;
  int processesBefore = 0;
  int processesAfter = 0;
  int64_t ramFreed = 0;
  std::vector<std::string> failed;  // always a list
  bool standbyCleared = false;
  int trimmed = 0;
  optionalList started;  // null when none
};
TESSARUNE_RECORD(boostReport, session, services, apps, processesBefore, processesAfter, ramFreed,
                 failed, standbyCleared, trimmed, started)

struct boostStatusView {
  boostSession session;
  std::string mode = "close";
  bool Auto = false;  // "auto": the settings flag
};
void to_json(base::Json& j, const boostStatusView& v);

// A session that has just begun: active, close mode, the empty lists in place.
boostSession newSession(const std::string& now, bool isAuto, const std::string& game);

// Appends the text unless an entry equal to it ignoring case is there.
void addOnceFold(optionalList& list, const std::string& text);
// Appends the text unless the same text is there.
void addOnce(optionalList& list, const std::string& text);

// Where the app at this exe path is installed: its top folder under the first root (LOCALAPPDATA,
// APPDATA, ProgramFiles, ProgramFiles(x86), ProgramData) that holds it, one level deeper below
// Programs, Microsoft, Common Files, Packages or WindowsApps (a Store app's package folder);
// the exe's own folder elsewhere.
std::string installDirUnder(const std::string& fullPath, const std::vector<std::string>& roots);

// A folder many apps share, which must never stand for one app's install folder: a drive or
// share root, one of the shared folders, or a folder above one of them (ignoring case).
bool isSharedFolder(const std::string& dir, const std::vector<std::string>& shared);

// Records a terminated process: its exe name and its install folder, each once ignoring case.
void rememberClosedIn(boostSession& s, const std::string& base, const std::string& installDir);

// The activity-log detail of a boost.
std::string boostLogDetail(const boostSession& s, int services, int apps, bool isAuto,
                           const std::string& game);

}  // namespace boost
