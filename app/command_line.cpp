#include "app/command_line.h"

#include <map>
#include <optional>

#include <windows.h>

#include "app/bridge.h"
#include "app/command_accounts.h"
#include "app/console_out.h"
#include "app/winhelpers.h"
#include "base/clock.h"
#include "base/handle.h"
#include "base/security.h"
#include "base/utf.h"
#include "core/program.h"
#include "tweaks/tweak_list.h"
#include "base/files.h"
#include "base/text.h"
#include "boost/timer.h"
#include "core/action_lock.h"
#include "core/activity.h"
#include "core/settings.h"
#include "system/account.h"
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
    {"--check", Mode::check, true},
};

std::string computerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &size) ? base::utf8(std::wstring_view(name, size)) : std::string();
}

std::string fullPath(const std::string& path) {
  wchar_t buffer[32768];
  const DWORD n = GetFullPathNameW(base::utf16(path).c_str(), 32768, buffer, nullptr);
  return n == 0 || n >= 32768 ? path : base::utf8(std::wstring_view(buffer, n));
}

// Whether an account other than SYSTEM, Administrators and Windows' installer could change what
// the path names: such a program file or setup could be swapped for another's orders.
std::optional<std::string> changeableByOthers(const std::string& path) {
  base::UniqueHandle object(CreateFileW(base::utf16(path).c_str(), READ_CONTROL,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr));
  if (!object) return std::nullopt;  // a setup that cannot be opened is refused when read
  const base::Result<bool> open = base::changeableByOthers(object.get());
  if (open.value) return path;
  return std::nullopt;
}

// What a deployment tool runs must be out of every other account's reach: the program's file
// and folder, and the setup file and its folder.
std::optional<std::string> unsafePlace(const CommandLine& command) {
  std::vector<std::string> paths;
  if (auto own = exePath(); own.ok()) paths = {own.value, base::dirOf(own.value)};
  if (command.mode == Mode::applySetup || command.mode == Mode::check) {
    const std::string setup = fullPath(command.file);
    paths.push_back(setup);
    paths.push_back(base::dirOf(setup));
  }
  for (const std::string& path : paths)
    if (auto open = changeableByOthers(path)) return open;
  return std::nullopt;
}

// The persisted state the actions read, loaded as the window's start loads it (the boost
// session aside: no mode here touches a boost). Only a run that holds the action lock puts
// back a restore point's limit: the status changes nothing.
void loadState() {
  sys::loadBackups();
  if (core::holdsActionLock()) tweaks::putBackRestorePointLimit();
  core::loadSettings();
  if (core::settingsSnapshot().timerRes) boost::setTimerRes(true);
}

// The name of each row that failed with its error.
std::vector<std::string> failures(const base::Json& rows) {
  std::vector<std::string> failed;
  if (rows.is_array())
    for (const base::Json& row : rows)
      if (!row.value("ok", false))
        failed.push_back(row.value("name", std::string()) + " (" +
                         row.value("error", std::string()) + ")");
  return failed;
}

size_t succeeded(const base::Json& rows) {
  size_t ok = 0;
  if (rows.is_array())
    for (const base::Json& row : rows) ok += row.value("ok", false) ? 1 : 0;
  return ok;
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
int finish(const std::string& outcome, const std::vector<std::string>& failed, size_t changed) {
  const std::string line =
      failed.empty() ? outcome : outcome + "; failed: " + base::join(failed, ", ");
  printLine(line);
  core::logActivity("Command line", line);
  return exitCodeFor(failed.size(), changed);
}

// An action's answer as rows; an error, or an answer that is not a list, is a failure of the
// whole action, named after it.
base::Json rowsOf(const base::Reply& reply, const std::string& what,
                  std::vector<std::string>& failed) {
  if (reply.error) {
    failed.push_back(what + " (" + reply.error.message() + ")");
    return base::Json::array();
  }
  if (!reply.result.is_array()) {
    failed.push_back(what + " (its answer couldn't be read)");
    return base::Json::array();
  }
  return reply.result;
}

// The tweak list as the page reads it, by id; the list's own failure in `failed`.
std::map<std::string, base::Json> tweakViews(std::vector<std::string>& failed) {
  std::map<std::string, base::Json> views;
  for (const base::Json& view : rowsOf(dispatchAction("tweaks", {}), "the tweak list", failed))
    views[view.value("id", std::string())] = view;
  return views;
}

// Why a tweak the list shows as not available is so: its probe failed, or it does not act here.
std::string unavailableReason(const std::string& id) {
  const tweaks::Tweak* tweak = tweaks::findTweak(id);
  if (!tweak) return "not available on this PC";
  const tweaks::TweakStatus status = tweak->Status();
  if (status.error) return "couldn't check: " + status.error.message();
  return "not available on this PC";
}

int refuseSetup(const std::string& file, const base::Error& error) {
  const std::string line = "Couldn't load the setup " + file + ": " + error.message();
  printLine(line + ". Nothing was changed.");
  core::logActivity("Command line", line);
  return kRefused;
}

int applySetup(const CommandLine& command) {
  const std::string file = base::baseName(command.file);
  const base::Result<bundle::setupIds> ids = bundle::readSetupIds(command.file);
  if (ids.error) return refuseSetup(file, ids.error);
  std::vector<std::string> failed;
  for (const std::string& id : ids.value.unknown) {
    printLine("failed: " + id + ": not known to this version");
    failed.push_back(id + " (not known to this version)");
  }
  // The tweaks the page would offer from the file: known here, available and off, once each.
  const std::map<std::string, base::Json> views = tweakViews(failed);
  std::vector<std::string> todo;
  for (const std::string& id : ids.value.known) {
    auto it = views.find(id);
    if (it == views.end()) continue;
    const std::string name = it->second.value("name", id);
    if (!it->second.value("available", false)) {
      const std::string why = unavailableReason(id);
      printLine("skipped: " + name + ": " + why);
      if (why.starts_with("couldn't")) failed.push_back(name + " (" + why + ")");
    } else if (it->second.value("on", false)) {
      printLine("already on: " + name);
    } else {
      todo.push_back(id);
    }
  }
  if (command.restorePoint && !todo.empty()) {
    const base::Reply point = dispatchAction("restorePoint", {});
    if (point.error) {
      failed.push_back("restore point (" + point.error.message() + ")");
      return finish("Setup " + file + " not applied: no restore point could be made", failed, 0);
    }
    printLine("Restore point created");
  }
  base::Json rows = base::Json::array();
  if (!todo.empty())
    rows = rowsOf(dispatchAction("applyMany", {base::Json(todo)}), "turning on", failed);
  printRows(rows, "turned on");
  for (const std::string& f : failures(rows)) failed.push_back(f);
  const size_t on = succeeded(rows);
  return finish(
      base::strf("Setup %s applied: %zu of %zu tweaks turned on", file.c_str(), on, rows.size()),
      failed, on);
}

int revertAll() {
  std::vector<std::string> failed;
  const base::Json rows = rowsOf(dispatchAction("revertAll", {}), "revert everything", failed);
  printRows(rows, "restored");
  for (const std::string& f : failures(rows)) failed.push_back(f);
  const size_t ok = succeeded(rows);
  return finish(base::strf("Reverted everything: %zu of %zu changes restored", ok, rows.size()),
                failed, ok);
}

// Whether every tweak the setup would turn on is on: what a detection or remediation rule asks.
// Tweaks that do not act on this PC are passed over, as applying passes them over.
int checkSetup(const CommandLine& command) {
  const base::Result<bundle::setupIds> ids = bundle::readSetupIds(command.file);
  if (ids.error) {
    printLine("Couldn't load the setup " + base::baseName(command.file) + ": " +
              ids.error.message());
    return kRefused;
  }
  std::vector<std::string> failed;
  const std::map<std::string, base::Json> views = tweakViews(failed);
  std::vector<std::string> off;
  for (const std::string& id : ids.value.unknown)
    off.push_back(id + " (not known to this version)");
  for (const std::string& id : ids.value.known) {
    auto it = views.find(id);
    if (it == views.end() || !it->second.value("available", false)) continue;
    if (!it->second.value("on", false)) off.push_back(it->second.value("name", id));
  }
  for (const std::string& f : failed) off.push_back(f);
  printLine(off.empty() ? "Every tweak of the setup is on" : "Not on: " + base::join(off, ", "));
  return off.empty() ? kDone : kSomeFailed;
}

// The status's first keys, the same in every outcome.
base::Json statusHead() {
  base::Json status = base::Json::object();
  status["format"] = 1;
  status["version"] = core::kVersion;
  status["computer"] = computerName();
  status["time"] = base::nowRfc3339();
  return status;
}

int putStatus(const CommandLine& command, const base::Json& status, int code) {
  const std::string text = base::encodeFile(status);
  if (command.file == "-") {
    printText(text);
    return code;
  }
  if (base::Error e = base::writeFileAtomic(command.file, text)) {
    const std::string line = "Status not written: " + command.file + " (" + e.message() + ")";
    printLine(line);
    core::logActivity("Command line", line);
    return kSomeFailed;
  }
  return code;
}

// Each account's per-user tweaks, as that account has them.
base::Json accountStatus(const std::vector<sys::userProfile>& profiles,
                         std::vector<std::string>& failed) {
  base::Json accounts = base::Json::array();
  for (const sys::userProfile& profile : profiles) {
    base::Json account = base::Json::object();
    account["sid"] = profile.sid;
    account["name"] = sys::accountNameOrGone(profile.sid);
    const sys::ReachedHive hive(profile);
    if (hive.error) {
      account["error"] = "couldn't reach this account's settings: " + hive.error.message();
      failed.push_back(account["name"].get<std::string>() + " (" + hive.error.message() + ")");
    } else {
      sys::actForAccount(profile.sid);
      const base::Reply list = dispatchAction("tweaks", {});
      sys::actForAccount("");
      base::Json own = base::Json::array();
      if (list.result.is_array())
        for (const base::Json& view : list.result)
          if (perUserTweak(view.value("id", std::string()))) own.push_back(view);
      account["tweaks"] = list.error ? base::Json() : own;
      if (list.error)
        failed.push_back(account["name"].get<std::string>() + " (" + list.error.message() + ")");
    }
    accounts.push_back(account);
  }
  return accounts;
}

// The status reads and changes nothing, and leaves no line in the activity log unless it fails.
int writeStatus(const CommandLine& command) {
  base::Json status = statusHead();
  std::vector<std::string> failed;
  const base::Reply list = dispatchAction("tweaks", {});
  const base::Reply preview = dispatchAction("revertPreview", {});
  status["tweaks"] = list.error ? base::Json() : list.result;
  status["revertPreview"] = preview.error ? base::Json() : preview.result;
  // As SYSTEM, per-user tweaks are each account's own: listed per account, not as SYSTEM's.
  if (sys::runsAsSystem() && !list.error) {
    base::Json machine = base::Json::array();
    for (const base::Json& view : list.result)
      if (!perUserTweak(view.value("id", std::string()))) machine.push_back(view);
    status["tweaks"] = machine;
    status["accounts"] = accountStatus(sys::userProfiles(), failed);
  }
  if (list.error) failed.push_back("the tweak list (" + list.error.message() + ")");
  if (preview.error) failed.push_back("the revert preview (" + preview.error.message() + ")");
  if (!failed.empty()) {
    status["error"] = base::join(failed, ", ");
    core::logActivity("Command line", "Status failed: " + base::join(failed, ", "));
  }
  return putStatus(command, status, failed.empty() ? kDone : kSomeFailed);
}

// A refusal said where the mode says things: on the output, in the status's own form for
// --status, and in the activity log unless the mode is a check.
int refuse(const CommandLine& command, const std::string& reason, int code) {
  if (command.mode != Mode::check) core::logActivity("Command line", reason);
  if (command.mode == Mode::status) {
    base::Json status = statusHead();
    status["error"] = reason;
    return putStatus(command, status, code);
  }
  printLine(reason);
  return code;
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

namespace {

int runMode(const CommandLine& command) {
  switch (command.mode) {
    case Mode::applySetup:
      return applySetup(command);
    case Mode::revertAll:
      return revertAll();
    case Mode::status:
      return writeStatus(command);
    case Mode::check:
      return checkSetup(command);
    case Mode::page:
    case Mode::refused:
      break;
  }
  return refuseArguments();
}

}  // namespace

int exitCodeFor(size_t failed, size_t changed) {
  if (failed > 0) return kSomeFailed;
  return changed > 0 ? kRestart : kDone;
}

int runCommandLine(const CommandLine& command, bool elevated) {
  attachOutput();
  if (!elevated)
    return refuse(command,
                  "Tessarune needs administrator rights to change system settings. Nothing was "
                  "changed.",
                  kNotAdmin);
  if (auto open = unsafePlace(command))
    return refuse(command,
                  "Refused: other accounts can change " + *open +
                      ", so Tessarune won't take orders from it. Install Tessarune and its "
                      "setup in a folder only administrators can change, such as Program "
                      "Files. Nothing was changed.",
                  kRefused);
  // A page left open holds the lock only while one of its changes runs.
  const bool changes = command.mode == Mode::applySetup || command.mode == Mode::revertAll;
  std::optional<core::ActionLock> lock;
  if (changes) {
    lock.emplace(core::takeActionLock(command.waitSeconds * 1000));
    if (!lock->held())
      return refuse(command,
                    lock->busy ? "Another copy of Tessarune is making changes. Nothing was changed."
                               : "Tessarune couldn't take its lock: " + lock->error.message() +
                                     ". Nothing was changed.",
                    lock->busy ? kOtherCopy : kSomeFailed);
  }
  loadState();
  // As SYSTEM the modes that act on tweaks go through every account; the status reports each.
  if (sys::runsAsSystem() && command.mode != Mode::status) {
    const std::vector<sys::userProfile> profiles = sys::userProfiles();
    if (!profiles.empty()) return runForAccounts(profiles, [&] { return runMode(command); });
  }
  return runMode(command);
}

}  // namespace app
