#include "update/actions.h"

#include <condition_variable>
#include <mutex>

#include "base/task.h"

namespace update {

namespace {

// The start-up clean-up result and its finished signal, set exactly once; `due` once the
// clean-up is sure to run.
struct StartupCleanup {
  std::mutex lock;
  std::condition_variable finished;
  bool due = false;
  bool done = false;
  cleanupResult result;
};

StartupCleanup& startup() {
  static StartupCleanup state;
  return state;
}

void finishStartupCleanup(cleanupResult result) {
  auto& state = startup();
  {
    std::lock_guard<std::mutex> guard(state.lock);
    state.result = std::move(result);
    state.done = true;
  }
  state.finished.notify_all();
}

}  // namespace

void expectStartupCleanup() {
  auto& state = startup();
  std::lock_guard<std::mutex> guard(state.lock);
  state.due = true;
}

void startStartupCleanup(CleanupContext context) {
  expectStartupCleanup();
  const base::Error noTask = base::startTask([context = std::move(context)] {
    cleanupResult result;
    try {
      result = cleanupOldVersions(context);
    } catch (...) {
      // A clean-up that failed part-way reports nothing rather than keeping the page waiting.
    }
    finishStartupCleanup(std::move(result));
  });
  // Without a thread nothing is cleaned up, and the page is told so at once.
  if (noTask) finishStartupCleanup({});
}

base::Reply actionCheckUpdate(const base::RawArgs& raw) {
  if (base::Error e = base::args(raw)) return base::replyError(e);
  auto checked = checkForUpdate();
  return base::replyWith(checked.value, checked.error);
}

base::Reply actionInstallUpdate(const base::RawArgs& raw, const RunningProgram& program) {
  if (base::Error e = base::args(raw)) return base::replyError(e);
  return base::replyError(installUpdate(program));
}

base::Reply actionStartupCheck(const base::RawArgs&) {
  startupReport report;
  {
    auto& state = startup();
    std::unique_lock<std::mutex> guard(state.lock);
    state.finished.wait(guard, [&] { return state.done; });
    report.cleanup = state.result;
  }
  std::tie(report.update, report.updateErr) = checkUpdateSafe();
  return base::replyWith(report);
}

base::Reply actionCleanupReport(const base::RawArgs& raw) {
  if (base::Error e = base::args(raw)) return base::replyError(e);
  auto& state = startup();
  std::unique_lock<std::mutex> guard(state.lock);
  state.finished.wait(guard, [&] { return state.done || !state.due; });
  return base::replyWith(state.result);
}

}  // namespace update
