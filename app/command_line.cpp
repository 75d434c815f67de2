#include "app/command_line.h"

#include <map>
#include <optional>

#include "app/bridge.h"
#include "app/console_out.h"
#include "base/files.h"
#include "base/text.h"
#include "boost/timer.h"
#include "core/action_lock.h"
#include "core/activity.h"
#include "core/settings.h"
#include "system/backups.h"
#include "tweaks/restore_point.h"
#include "bundle/setup_file.h"

namespace app {

namespace {

bool pageArgument(const std::string& arg) {
  if (arg == "--updated") return true;
#ifdef TESSARUNE_LOOPBACK_TARGETS
  if (arg == "--webview2-host") return true;
#endif
  return false;
}

using Mode = CommandLine::Mode;

// The mode an argument names, with whether it takes a value.
struct ModeArgument {
  const char* name;
  Mode mode;
  bool takesValue;
};
constexpr ModeArgument kModes[] = {
    {"--apply-setup", Mode::applySetup, true},
    {"--revert-all", Mode::revertAll, false},
    {"--status", Mode::status, true},
};

// The persisted state the actions read, loaded as the window's start loads it (the boost
// session aside: no mode here touches a boost). Only a run that holds the action lock puts
// back a restore point's limit: the status changes nothing.
void loadState() {
  sys::loadBackups();
  if (core::holdsActionLock()) tweaks::putBackRestorePointLimit();
  core::loadSettings();
  if (core::settingsSnapshot().timerRes) boost::setTimerRes(true);
}

// The name of each row that failed with its error, joined for one line.
std::string failures(const base::Json& rows) {
  std::vector<std::string> failed;
  if (rows.is_array())
    for (const base::Json& row : rows)
      if (!row.value("ok", false))
        failed.push_back(row.value("name", std::string()) + " (" +
                         row.value("error", std::string()) + ")");
  return base::join(failed, ", ");
}

// One line per row on the output: what was done, or what failed and why.
void printRows(const base::Json& rows, const char* done) {
  if (!rows.is_array()) return;
  for (const base::Json& row : rows) {
    const std::string name = row.value("name", std::string());
    if (row.value("ok", false)) {
      printLine(base::strf("%s: %s", done, name.c_str()));
    } else {
      printLine(
          base::strf("failed: %s: %s", name.c_str(), row.value("error", std::string()).c_str()));
    }
  }
}

// Says the outcome on the output and in the activity log, and gives its exit code.
int finish(const std::string& outcome, const std::string& failed) {
  const std::string line = failed.empty() ? outcome : outcome + "; failed: " + failed;
  printLine(line);
  core::logActivity("Command line", line);
  return failed.empty() ? kDone : kSomeFailed;
}

int applySetup(const CommandLine& command) {
  const std::string file = base::baseName(command.file);
  const base::Result<std::vector<std::string>> ids = bundle::readSetupFile(command.file);
  if (ids.error) {
    const std::string line = "Couldn't load the setup " + file + ": " + ids.error.message();
    printLine(line + ". Nothing was changed.");
    core::logActivity("Command line", line);
    return kRefused;
  }
  // The tweaks the page would offer from the file: known here, available and off, once each.
  const base::Reply list = dispatchAction("tweaks", {});
  std::map<std::string, base::Json> views;
  if (list.result.is_array())
    for (const base::Json& view : list.result) views[view.value("id", std::string())] = view;
  std::vector<std::string> todo;
  // The setup reader gives each known id once.
  for (const std::string& id : ids.value) {
    auto it = views.find(id);
    if (it == views.end()) continue;
    const std::string name = it->second.value("name", id);
    if (!it->second.value("available", false)) {
      printLine("skipped: " + name + ": not available on this PC");
    } else if (it->second.value("on", false)) {
      printLine("already on: " + name);
    } else {
      todo.push_back(id);
    }
  }
  if (command.restorePoint && !todo.empty()) {
    const base::Reply point = dispatchAction("restorePoint", {});
    if (point.error)
      return finish("Setup " + file + " not applied: no restore point could be made",
                    "restore point (" + point.error.message() + ")");
    printLine("Restore point created");
  }
  base::Json rows = base::Json::array();
  if (!todo.empty()) rows = dispatchAction("applyMany", {base::Json(todo)}).result;
  printRows(rows, "turned on");
  size_t on = 0;
  for (const base::Json& row : rows) on += row.value("ok", false) ? 1 : 0;
  return finish(
      base::strf("Setup %s applied: %zu of %zu tweaks turned on", file.c_str(), on, rows.size()),
      failures(rows));
}

int revertAll() {
  const base::Json rows = dispatchAction("revertAll", {}).result;
  printRows(rows, "restored");
  size_t ok = 0;
  for (const base::Json& row : rows) ok += row.value("ok", false) ? 1 : 0;
  return finish(base::strf("Reverted everything: %zu of %zu changes restored", ok, rows.size()),
                failures(rows));
}

int writeStatus(const CommandLine& command) {
  base::Json status = base::Json::object();
  status["tweaks"] = dispatchAction("tweaks", {}).result;
  status["revertPreview"] = dispatchAction("revertPreview", {}).result;
  const std::string text = base::encodeFile(status);
  if (command.file == "-") {
    printText(text);
    core::logActivity("Command line", "Status written to the output");
    return kDone;
  }
  if (base::Error e = base::writeFileAtomic(command.file, text))
    return finish("Status not written", command.file + " (" + e.message() + ")");
  return finish("Status written to " + command.file, "");
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine command;
  bool pageOnly = false;
  bool waitGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (pageArgument(arg)) {
      pageOnly = true;
      continue;
    }
    if (arg == "--restore-point" && !command.restorePoint) {
      command.restorePoint = true;
      continue;
    }
    if (arg == "--wait" && !waitGiven) {
      waitGiven = true;
      const std::string value = i + 1 < args.size() ? args[++i] : std::string();
      const bool digits = !value.empty() && value.size() <= 5 &&
                          value.find_first_not_of("0123456789") == std::string::npos;
      if (!digits || std::stoi(value) > kMaxWaitSeconds) return {Mode::refused, {}, false};
      command.waitSeconds = std::stoi(value);
      continue;
    }
    const ModeArgument* named = nullptr;
    for (const ModeArgument& m : kModes)
      if (arg == m.name) named = &m;
    // One mode, and the value each mode takes right after its name.
    if (!named || command.mode != Mode::page) return {Mode::refused, {}, false};
    command.mode = named->mode;
    if (named->takesValue) {
      if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].starts_with("--"))
        return {Mode::refused, {}, false};
      command.file = args[++i];
    }
  }
  const bool windowless = command.mode != Mode::page;
  if ((windowless && pageOnly) || (command.restorePoint && command.mode != Mode::applySetup) ||
      (waitGiven && !windowless))
    return {Mode::refused, {}, false};
  return command;
}

int refuseArguments() {
  attachOutput();
  printLine(kUsage);
  return kRefused;
}

int runCommandLine(const CommandLine& command, bool elevated) {
  attachOutput();
  if (!elevated) {
    printLine(
        "Tessarune needs administrator rights to change system settings. Nothing was changed.");
    return kNotAdmin;
  }
  // A page left open holds the lock only while one of its changes runs.
  std::optional<core::ActionLock> lock;
  if (command.mode != Mode::status) {
    lock.emplace(core::takeActionLock(command.waitSeconds * 1000));
    if (!lock->held()) {
      const bool busy = lock->busy;
      printLine(busy ? "Another copy of Tessarune is making changes. Nothing was changed."
                     : "Tessarune couldn't take its lock: " + lock->error.message() +
                           ". Nothing was changed.");
      core::logActivity("Command line", "Nothing was changed: " + lock->error.message());
      return busy ? kOtherCopy : kSomeFailed;
    }
  }
  loadState();
  switch (command.mode) {
    case Mode::applySetup:
      return applySetup(command);
    case Mode::revertAll:
      return revertAll();
    case Mode::status:
      return writeStatus(command);
    case Mode::page:
    case Mode::refused:
      break;
  }
  return refuseArguments();
}

}  // namespace app
