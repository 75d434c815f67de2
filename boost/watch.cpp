#include "boost/watch.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/task.h"
#include "base/text.h"
#include "boost/closing.h"
#include "boost/proc_tables.h"
#include "system/procs.h"
#include "boost/run.h"
#include "boost/session.h"
#include "core/action_lock.h"
#include "core/settings.h"
#include "games/library.h"

namespace boost {

namespace {

// Sleeps for the interval; false when the stop was requested meanwhile.
bool rest(std::stop_token stop, std::chrono::milliseconds interval) {
  std::mutex m;
  std::condition_variable_any wake;
  std::unique_lock lock(m);
  wake.wait_for(lock, stop, interval, [] { return false; });
  return !stop.stop_requested();
}

// Whether the guard closes this target again: one of the session's closed exes, a known
// helper, or something started from a closed app's install folder, but never a game, an
// anti-cheat or a launcher.
bool closesAgain(const boostTarget& t, const optionalList& names, const optionalList& dirs) {
  bool match = false;
  if (names)
    for (const std::string& n : *names) match = match || base::equalFold(n, t.base);
  if (!match) match = !helperLabel(t.base).empty();
  if (!match && !t.full.empty() && dirs) {
    const std::string full = base::lower(t.full);
    for (const std::string& d : *dirs) match = match || full.starts_with(base::lower(d) + "\\");
  }
  return match && !supportsGame(t.full, t.base);
}

// A process the session paused is woken at the restore, never closed.
bool pausedBySession(const boostTarget& t, const std::optional<std::vector<pausedProc>>& paused) {
  if (paused)
    for (const pausedProc& p : *paused)
      if (p.pid == t.pid && p.name == t.base) return true;
  return false;
}

}  // namespace

void watchOnce(int& misses) {
  if (!core::settingsSnapshot().autoBoost) return;
  const std::string game = games::runningGame();
  bool active = false;
  bool isAuto = false;
  {
    std::lock_guard guard(boostLock());
    active = currentSession().active;
    isAuto = currentSession().Auto;
  }
  if (!game.empty()) {
    if (!active) {
      // A boost changes the PC: never beside another change, of this copy or another; the
      // next poll tries again.
      const core::ActionLock lock = core::takeActionLock(0);
      if (!lock.held()) return;
      auto run = runBoost(true, game);
      if (run.ok()) notifyBoost("started", run.value);
    }
    misses = 0;
    return;
  }
  if (!active || !isAuto) {
    misses = 0;
    return;
  }
  if (++misses < kMissesToEnd) return;
  const core::ActionLock lock = core::takeActionLock(0);
  if (!lock.held()) return;
  auto end = endBoost();
  if (end.ok()) notifyBoost("ended", end.value);
  misses = 0;
}

int guardOnce() {
  optionalList names;
  optionalList dirs;
  std::optional<std::vector<pausedProc>> paused;
  {
    std::lock_guard guard(boostLock());
    if (!currentSession().active) return 0;
    names = currentSession().names;
    dirs = currentSession().dirs;
    paused = currentSession().paused;
  }
  std::vector<std::string> labels;
  int count = 0;
  for (const boostTarget& t : boostTargets()) {
    if (pausedBySession(t, paused) || !closesAgain(t, names, dirs) ||
        !sys::terminate(t.pid, t.base))
      continue;
    labels.push_back(t.label);
    count += 1;
  }
  if (count == 0) return 0;
  std::lock_guard guard(boostLock());
  boostSession& s = currentSession();
  if (!s.active) return count;
  for (const std::string& label : labels) addOnce(s.apps, label);
  s.blocked += count;
  std::sort(s.apps->begin(), s.apps->end());
  saveSession();
  return count;
}

// A poll that fails in some unforeseen way is given up; the next one starts afresh.
void watchGames(std::stop_token stop, std::chrono::milliseconds interval) {
  int misses = 0;
  while (rest(stop, interval)) try {
      watchOnce(misses);
    } catch (...) {
    }
}

void guardBoost(std::stop_token stop, std::chrono::milliseconds interval) {
  while (rest(stop, interval)) try {
      guardOnce();
    } catch (...) {
    }
}

void startBoostTasks() {
  // Without a thread of its own the watcher (or the guard) does not run; nothing else depends
  // on it.
  base::startTask([] { watchGames(); });
  base::startTask([] { guardBoost(); });
}

}  // namespace boost
