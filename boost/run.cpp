#include "boost/run.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "base/clock.h"
#include "base/handle.h"
#include "base/text.h"
#include "boost/closing.h"
#include "boost/memory.h"
#include "system/ntdll.h"
#include "system/procs.h"
#include "boost/services.h"
#include "boost/session.h"
#include "core/activity.h"
#include "core/program.h"
#include "games/library.h"

namespace boost {

namespace {

void pause(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t freedSince(uint64_t availableBefore) {
  const uint64_t now = sys::memNumbers().second;
  return now > availableBefore ? static_cast<int64_t>(now - availableBefore) : 0;
}

bool listed(const optionalList& list, const std::string& name) {
  return list && std::find(list->begin(), list->end(), name) != list->end();
}

// Stops every boost service that nothing noticeable needs, those that do not depend on each
// other at the same time; with boostLock held. Each service is recorded, and the file saved,
// before its stop is requested: a boost killed while services are stopping still leaves them
// to the restore. A service still stopping after the wait stays recorded (starting it later
// waits for the stop); one that refused the stop is taken out again. The services this run
// recorded end up in table order, whichever stopped first.
void stopBoostServices(boostSession& s, boostReport& report) {
  if (!core::elevated()) return;
  auto manager = openServiceManager();
  if (!manager.ok()) return;
  const std::vector<std::string> listedNames = listServiceNames(manager.value.get());
  const std::vector<boostService> table = allBoostServices();
  const stopPlan plan = planStops(
      table, [](const boostService& entry) { return entry.impact.empty(); }, listedNames);
  const std::vector<std::string>& names = plan.names;
  const size_t before = s.services->size();
  std::vector<char> added(names.size(), 0);
  const std::vector<stopAnswer> answers =
      stopTogether(manager.value.get(), names, kStopWaitMs, [&](size_t i) {
        added[i] = !listed(s.services, names[i]);
        if (added[i]) s.services->push_back(names[i]);
        saveSession();
      });
  std::vector<std::string> services(s.services->begin(), s.services->begin() + before);
  for (size_t i = 0; i < names.size(); ++i) {
    if (!answers[i].asked) continue;
    if (added[i]) services.push_back(names[i]);
    addOnceFold(s.svcNames, plan.owners[i]->label);
    report.services += 1;
  }
  if (services != *s.services) {
    *s.services = std::move(services);
    saveSession();
  }
}

// Suspends the process when its image is still the exe it was chosen by.
bool suspend(const boostTarget& t) {
  base::UniqueHandle process(
      OpenProcess(PROCESS_SUSPEND_RESUME | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, t.pid));
  if (!process || sys::exeNameOf(t.pid).base != t.base) return false;
  return sys::ntdll::suspendProcess(process.get()) == 0;
}

// Closes or pauses every boost target; with boostLock held.
void closeTargets(boostSession& s, boostReport& report) {
  std::set<std::string> seen(s.apps->begin(), s.apps->end());
  const bool pauseMode = s.mode == "pause";
  for (const boostTarget& t : boostTargets()) {
    if (pauseMode) {
      if (!suspend(t)) continue;
      s.paused->push_back({t.pid, t.base});
    } else {
      if (!sys::terminate(t.pid, t.base)) continue;
      rememberClosed(t.base, t.full);
      if (!seen.count(t.label)) s.closed->push_back(t.label);
    }
    if (seen.insert(t.label).second) {
      s.apps->push_back(t.label);
      report.apps += 1;
    }
    // Each closed or paused process is on file at once, for a restart after a crash.
    saveSession();
  }
}

// Lists left null by an older or hand-made file become empty lists before they are added to.
void ensureLists(boostSession& s) {
  for (optionalList* list : {&s.services, &s.closed, &s.apps})
    if (!*list) list->emplace();
  if (!s.paused) s.paused.emplace();
}

}  // namespace

std::vector<boostTarget> boostTargets() {
  return boostTargetsFor(settingsKeepSet(), !games::runningGame().empty());
}

base::Result<boostReport> runBoost(bool isAuto, const std::string& game) {
  std::lock_guard guard(boostLock());
  boostReport report;
  report.processesBefore = sys::processCount();
  const uint64_t availableBefore = sys::memNumbers().second;
  boostSession& s = currentSession();
  if (!s.active) s = newSession(base::nowRfc3339(), isAuto, game);
  ensureLists(s);
  saveSession();
  stopBoostServices(s, report);
  closeTargets(s, report);
  std::sort(s.apps->begin(), s.apps->end());
  if (s.svcNames) std::sort(s.svcNames->begin(), s.svcNames->end());
  saveSession();

  pause(500);
  const memReport memory = releaseMemory();
  report.standbyCleared = memory.purged;
  report.trimmed = memory.trimmed;
  pause(300);
  report.processesAfter = sys::processCount();
  report.ramFreed = freedSince(availableBefore);
  report.session = s;
  core::logActivity("Boost", boostLogDetail(s, report.services, report.apps, isAuto, game));
  return {std::move(report), {}};
}

namespace {

// Wakes the paused processes whose ids still carry the exe they were paused as.
int resumePaused(const boostSession& s) {
  if (!s.paused || s.paused->empty()) return 0;
  std::map<uint32_t, std::string> running;
  for (const procRow& row : sys::snapshotProcs()) running[row.pid] = row.name;
  int woken = 0;
  for (const pausedProc& p : *s.paused) {
    auto it = running.find(p.pid);
    if (it == running.end() || it->second != p.name) continue;
    base::UniqueHandle process(OpenProcess(PROCESS_SUSPEND_RESUME, FALSE, p.pid));
    if (!process) continue;
    sys::ntdll::resumeProcess(process.get());
    woken += 1;
  }
  return woken;
}

// Starts the session's stopped services again. Without the service manager nothing is
// started, and the error says why.
base::Error startStopped(const boostSession& s, boostReport& report) {
  if (!s.services || s.services->empty()) return {};
  auto manager = openServiceManager();
  if (!manager.ok()) return manager.error;
  // The file can be written by others than this program: only services of the table are
  // ever started from it.
  const std::vector<boostService> table = allBoostServices();
  for (const std::string& name : *s.services) {
    if (!inBoostTable(table, name)) continue;
    const startAnswer answer = startOne(manager.value.get(), name);
    if (!answer.opened) continue;
    if (!answer.started()) {
      report.failed.push_back(name);
      continue;
    }
    report.services += 1;
    if (!report.started) report.started.emplace();
    report.started->push_back(name);
  }
  return {};
}

}  // namespace

base::Result<boostReport> endBoost() {
  std::lock_guard guard(boostLock());
  boostReport report;
  report.processesBefore = sys::processCount();
  boostSession& s = currentSession();
  if (!s.active) return {std::move(report), base::Error("there's no boost to undo")};
  report.apps = resumePaused(s);
  if (base::Error e = startStopped(s, report)) {
    // The services are still stopped: the session stays for the next restore, without the
    // processes just woken.
    if (s.paused) s.paused->clear();
    saveSession();
    report.session = s;
    report.processesAfter = sys::processCount();
    return {std::move(report), std::move(e)};
  }
  core::logActivity("Boost", base::strf("Restored: %d apps woken, %d services started", report.apps,
                                        report.services));
  report.session = s;
  s = {};
  saveSession();
  report.processesAfter = sys::processCount();
  return {std::move(report), {}};
}

void endPausedBoost() {
  bool paused = false;
  {
    std::lock_guard guard(boostLock());
    const boostSession& s = currentSession();
    paused = s.active && s.paused && !s.paused->empty();
  }
  if (paused) endBoost();
}

}  // namespace boost
