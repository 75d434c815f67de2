#include "app/bridge.h"

#include <optional>
#include <stdexcept>

#include "app/action_table.h"
#include "base/task.h"
#include "core/action_lock.h"
#include "core/activity.h"
#include "app/shell.h"

namespace app {

namespace {

base::RawArgs rawArgs(const std::string& argsText) {
  auto parsed = base::decode(argsText);
  if (!parsed.ok() || !parsed.value.is_array()) return {};
  return base::RawArgs(parsed.value.begin(), parsed.value.end());
}

constexpr const char* kMalformedCall =
    "malformed call: expected an id, an action name and its arguments as JSON text";

base::Reply faultReply(const std::string& what) {
  return base::replyError(base::Error("unexpected error: " + what));
}

base::Reply runGuarded(const ActionRow& row, const base::RawArgs& raw, const LockWait& wait) {
  try {
    // One change at a time on the whole PC, whichever copy makes it.
    std::optional<core::ActionLock> held;
    if (row.lock == Lock::locked) {
      bool waited = false;
      held.emplace(core::takeActionLock(-1, [&](core::LockHolder holder) {
        waited = true;
        if (wait)
          wait(holder == core::LockHolder::otherCopy ? LockState::waitingOtherCopy
                                                     : LockState::waiting);
      }));
      if (!held->held()) return base::replyError(held->error);
      if (waited && wait) wait(LockState::started);
    } else {
      core::readChangedStateFiles();
    }
    return row.handler(raw);
  } catch (const std::exception& e) {
    return faultReply(e.what());
  } catch (...) {
    return faultReply("unknown fault");
  }
}

int64_t count(const base::Json& value) {
  return value.is_array() ? static_cast<int64_t>(value.size()) : 0;
}

int64_t intField(const base::Json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_number() ? it->get<int64_t>() : 0;
}

}  // namespace

void logAction(const std::string& name, const base::Json& result) {
  static const std::map<std::string, std::pair<const char*, const char*>> fixed = {
      {"repair", {"Repair", "Ran DISM and SFC"}},
      {"fnApply", {"Fortnite", "Applied graphics settings"}},
      {"fnRestore", {"Fortnite", "Restored original graphics settings"}},
      {"restorePoint", {"Restore point", "Created a System Restore point"}},
  };
  if (auto it = fixed.find(name); it != fixed.end()) {
    core::logActivity(it->second.first, it->second.second);
  } else if (name == "applyMany" || name == "undoMany") {
    const int64_t n = count(result);
    if (n == 0) return;
    if (name == "applyMany") {
      core::logActivity("Applied tweaks",
                        base::strf("%lld tweaks turned on", static_cast<long long>(n)));
    } else {
      core::logActivity(
          "Undid tweaks",
          base::strf("%lld tweaks restored to their original settings", static_cast<long long>(n)));
    }
  } else if (name == "cleanJunk") {
    double total = 0;
    if (result.is_object())
      for (const auto& item : result.items())
        if (item.value().is_number()) total += item.value().get<double>();
    core::logActivity("Cleaned up", base::strf("%.1f MB freed", total / 1048576.0));
  } else if (name == "closeApps") {
    std::vector<std::string> closed;
    if (auto it = result.find("closed"); it != result.end() && it->is_array())
      for (const auto& n : *it)
        if (n.is_string()) closed.push_back(n.get<std::string>());
    core::logActivity(
        "Closed apps",
        base::strf("%s (processes %lld \u2192 %lld)", base::join(closed, ", ").c_str(),
                   static_cast<long long>(intField(result, "processesBefore")),
                   static_cast<long long>(intField(result, "processesAfter"))));
  } else if (name == "stopServices") {
    core::logActivity("Stopped services",
                      base::strf("%lld stopped, processes %lld \u2192 %lld",
                                 static_cast<long long>(intField(result, "stopped")),
                                 static_cast<long long>(intField(result, "processesBefore")),
                                 static_cast<long long>(intField(result, "processesAfter"))));
  } else if (name == "releaseMemory") {
    core::logActivity(
        "Released memory",
        base::strf("trimmed %lld apps", static_cast<long long>(intField(result, "trimmed"))));
  }
}

base::Reply dispatchAction(const std::string& name, const base::RawArgs& raw,
                           const LockWait& wait) {
  return runAction(findAction(name), name, raw, wait);
}

base::Reply runAction(const ActionRow* row, const std::string& name, const base::RawArgs& raw,
                      const LockWait& wait) {
  if (!row) return base::replyError(base::Error("unknown action " + base::quote(name)));
  base::Reply reply = runGuarded(*row, raw, wait);
  if (!reply.error) {
    try {
      logAction(name, reply.result);
    } catch (...) {
      // The answer stands even when its log line could not be written.
    }
  }
  return reply;
}

std::string resolveScript(int64_t id, const base::Reply& reply) {
  const std::string error = reply.error ? base::encode(reply.error.message()) : "null";
  return "window.__resolve(" + std::to_string(id) + "," + base::encode(reply.result) + "," + error +
         ")";
}

std::string lockWaitScript(int64_t id, LockState state) {
  switch (state) {
    case LockState::started:
      return "window.__started(" + std::to_string(id) + ")";
    case LockState::waitingOtherCopy:
      return "window.__waiting(" + std::to_string(id) + ",\"copy\")";
    case LockState::waiting:
      break;
  }
  return "window.__waiting(" + std::to_string(id) + ")";
}

std::string answerCall(int64_t id, const std::string& name, const std::string& argsText,
                       const LockWait& wait) {
  // Arguments nested past what decoding accepts are refused with that reason, rather than
  // read as no arguments at all.
  if (base::nestsTooDeep(argsText))
    return resolveScript(id, base::replyError(base::decode(argsText).error));
  return resolveScript(id, dispatchAction(name, rawArgs(argsText), wait));
}

void invoke(int64_t id, const std::string& name, const std::string& argsText,
            const PageLoad& from) {
  auto task = [id, name, argsText, from] {
    const LockWait tellPage = [id, from](LockState state) {
      const std::string script = lockWaitScript(id, state);
      postToWindow([from, script](WindowShell& host) { host.evalIn(from, script); });
    };
    std::string script;
    try {
      script = answerCall(id, name, argsText, tellPage);
    } catch (const std::exception& e) {
      script = resolveScript(id, faultReply(e.what()));
    } catch (...) {
      script = resolveScript(id, faultReply("unknown fault"));
    }
    postToWindow([from, script](WindowShell& host) { host.evalIn(from, script); });
  };
  if (base::Error noTask = base::startTask(std::move(task))) {
    // No task could be started: the call is answered with the failure instead of never.
    const std::string script = resolveScript(id, faultReply(noTask.message()));
    postToWindow([from, script](WindowShell& host) { host.evalIn(from, script); });
  }
}

void bindInvoke(WindowShell& shell) {
  shell.bind("invoke", [&shell](const base::Json& args, const PageLoad& from) {
    int64_t id = 0;
    std::string name, argsText;
    // A null would decode as "nothing", so each value must be of its own type.
    const bool idRead = args.is_array() && !args.empty() && args[0].is_number_integer() &&
                        !base::fromJson(args[0], id);
    if (idRead && args.size() == 3 && args[1].is_string() && args[2].is_string() &&
        !base::fromJson(args[1], name) && !base::fromJson(args[2], argsText)) {
      invoke(id, name, argsText, from);
      return;
    }
    // Runs on the window thread, where the page is reached directly.
    if (idRead)
      shell.evalIn(from, resolveScript(id, base::replyError(base::Error(kMalformedCall))));
  });
}

}  // namespace app
