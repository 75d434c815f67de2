// The boot entry setting (bcdedit, with BitLocker paused for one restart around it) and the
// telemetry scheduled tasks (schtasks).
#include "base/text.h"
#include "tweaks/backups.h"
#include "tweaks/function_parts.h"
#include "tweaks/tool_parse.h"
#include "tweaks/tools.h"

namespace tweaks {

namespace {

base::Error bcdedit(const std::vector<std::string>& args) {
  auto run = runTool("bcdedit", args);
  return run.error ? base::Error("bcdedit: " + firstLine(run.value)) : base::Error();
}

void changeTask(const std::string& path, const char* how) {
  runTool("schtasks", {"/Change", "/TN", path, how}, Output::discard);
}

bool telemetryTasksOff() {
  bool any = false;
  for (size_t i = 0; i < 3; ++i) {
    const std::string state = taskState(telemetryTasks()[i]);
    if (state.empty()) continue;
    if (state != "disabled") return false;
    any = true;
  }
  return any;
}

}  // namespace

BcdElement bcdValue(const std::string& setting) {
  auto run = runTool("bcdedit", {"/enum", "{current}"});
  return run.error ? BcdElement() : parseBcdElement(run.value, setting);
}

bool bitlockerOn() {
  auto run = runTool("manage-bde", {"-status", "C:"});
  return base::lower(run.value).find("protection on") != std::string::npos;
}

void suspendBitLockerOnce() {
  if (bitlockerOn())
    runTool("manage-bde", {"-protectors", "-disable", "C:", "-RebootCount", "1"}, Output::discard);
}

std::string taskState(const std::string& path) {
  auto run = runTool("schtasks", {"/Query", "/TN", path, "/FO", "CSV", "/NH"});
  return run.error ? std::string() : parseTaskState(run.value);
}

const std::vector<std::string>& telemetryTasks() {
  static const std::vector<std::string> tasks = {
      "\\Microsoft\\Windows\\Application Experience\\Microsoft Compatibility Appraiser",
      "\\Microsoft\\Windows\\Application Experience\\Microsoft Compatibility Appraiser Exp",
      "\\Microsoft\\Windows\\Application Experience\\ProgramDataUpdater",
      "\\Microsoft\\Windows\\Application Experience\\MareBackup",
      "\\Microsoft\\Windows\\Application Experience\\PcaPatchDbTask",
      "\\Microsoft\\Windows\\Customer Experience Improvement Program\\Consolidator",
      "\\Microsoft\\Windows\\Customer Experience Improvement Program\\UsbCeip",
      "\\Microsoft\\Windows\\DiskDiagnostic\\Microsoft-Windows-DiskDiagnosticDataCollector",
      "\\Microsoft\\Windows\\Feedback\\Siuf\\DmClient",
      "\\Microsoft\\Windows\\Feedback\\Siuf\\DmClientOnScenarioDownload",
      "\\Microsoft\\Windows\\Windows Error Reporting\\QueueReporting",
      "\\Microsoft\\Windows\\Autochk\\Proxy",
      "\\Microsoft\\Windows\\CloudExperienceHost\\CreateObjectTask",
      "\\Microsoft\\Windows\\Maps\\MapsUpdateTask",
      "\\Microsoft\\Windows\\Maps\\MapsToastTask",
      "\\Microsoft\\Windows\\Device Information\\Device",
      "\\Microsoft\\Windows\\Device Information\\Device User",
      "\\Microsoft\\Windows\\Flighting\\FeatureConfig\\UsageDataReporting",
  };
  return tasks;
}

FunctionBehaviours bcdBehaviours(const std::string& id, const std::string& setting,
                                 const std::string& value) {
  FunctionBehaviours b;
  b.apply = [id, setting, value]() -> base::Error {
    base::Error saved = recordOnce(id, [&] {
      const BcdElement before = bcdValue(setting);
      return Extra{{"had", before.found ? "true" : "false"},
                   {"old", before.found ? before.value : ""}};
    });
    if (saved) return saved;
    suspendBitLockerOnce();
    return bcdedit({"/set", "{current}", setting, value});
  };
  b.undo = [setting](const std::optional<TweakBackup>& entry) -> base::Error {
    suspendBitLockerOnce();
    if (extraValue(entry, "had") == "true")
      return bcdedit({"/set", "{current}", setting, extraValue(entry, "old")});
    runTool("bcdedit", {"/deletevalue", "{current}", setting}, Output::discard);
    return {};
  };
  b.status = [setting, value] {
    const BcdElement now = bcdValue(setting);
    return now.found && now.value == value;
  };
  return b;
}

FunctionBehaviours tasksBehaviours(const std::string& id) {
  FunctionBehaviours b;
  b.apply = [id]() -> base::Error {
    base::Error saved = recordOnce(id, [] {
      Extra states;
      for (const auto& task : telemetryTasks()) {
        const std::string state = taskState(task);
        if (!state.empty()) states[task] = state;
      }
      return states;
    });
    if (saved) return saved;
    if (const auto entry = findBackup(id))
      for (const auto& [task, state] : entry->Extra) changeTask(task, "/Disable");
    return {};
  };
  b.undo = [](const std::optional<TweakBackup>& entry) -> base::Error {
    if (entry) {
      for (const auto& [task, state] : entry->Extra)
        if (state != "disabled") changeTask(task, "/Enable");
      return {};
    }
    for (const auto& task : telemetryTasks())
      if (!taskState(task).empty()) changeTask(task, "/Enable");
    return {};
  };
  b.status = telemetryTasksOff;
  return b;
}

}  // namespace tweaks
