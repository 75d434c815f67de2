// The boot entry setting (bcdedit, with BitLocker paused for one restart around it) and the
// telemetry scheduled tasks (schtasks).
#include "base/text.h"
#include "tweaks/system_names.h"
#include "tweaks/function_parts.h"
#include "tweaks/function_probe.h"
#include "tweaks/tool_parse.h"

namespace tweaks {

namespace {

base::Error bcdedit(const std::vector<std::string>& args) {
  auto run = runTool("bcdedit", args);
  return run.error ? base::Error("bcdedit: " + firstLine(run.value)) : base::Error();
}

void changeTask(const std::string& path, const char* how) {
  runTool("schtasks", {"/Change", "/TN", path, how}, Output::discard);
}

TweakStatus telemetryTasksOff() {
  auto states = taskStates();
  if (states.error) return states.error;
  bool any = false;
  for (size_t i = 0; i < 3; ++i) {
    const std::string state = taskState(states.value, telemetryTasks()[i]);
    if (state.empty()) continue;
    if (state != "disabled") return false;
    any = true;
  }
  return any;
}

}  // namespace

base::Result<BcdElement> bcdValue(const std::string& setting) {
  auto run = probeTool("bcdedit", {"/enum", "{current}"});
  if (run.error) return base::fail<BcdElement>("bcdedit: " + firstLine(run.value));
  return {parseBcdElement(run.value, setting), {}};
}

// manage-bde's exit code says it (0 protected, 1 not), the same in every display language.
base::Result<bool> bitlockerOn() {
  auto run = runTool("manage-bde", {"-status", "C:", "-ProtectionAsErrorLevel"});
  if (!run.error) return {true, {}};
  if (run.error.message() == "exit status 1") return {false, {}};
  return base::fail<bool>("manage-bde: " + firstLine(run.value));
}

void suspendBitLocker() {
  runTool("manage-bde", {"-protectors", "-disable", "C:", "-RebootCount", "1"}, Output::discard);
}

base::Result<std::map<std::string, std::string>> taskStates() {
  using States = std::map<std::string, std::string>;
  auto run = probeTool("schtasks", {"/Query", "/XML", "ONE"});
  if (run.error) return base::fail<States>("schtasks: " + firstLine(run.value));
  auto states = parseTaskStates(run.value);
  if (!states) return base::fail<States>("schtasks answered no list of scheduled tasks");
  return {std::move(*states), {}};
}

std::string taskState(const std::map<std::string, std::string>& states, const std::string& path) {
  const auto it = states.find(base::lower(path));
  return it == states.end() ? std::string() : it->second;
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
    const auto bitlocker = bitlockerOn();
    if (bitlocker.error) return bitlocker.error;
    if (!hasBackup(id)) {
      const auto before = bcdValue(setting);
      if (before.error) return before.error;
      const Extra extra = {{"had", before.value.found ? "true" : "false"},
                           {"old", before.value.found ? before.value.value : ""}};
      if (base::Error e = recordOnce(id, [&] { return extra; })) return e;
    }
    if (bitlocker.value) suspendBitLocker();
    return bcdedit({"/set", "{current}", setting, value});
  };
  b.undo = [setting](const std::optional<TweakBackup>& entry) -> base::Error {
    const auto bitlocker = bitlockerOn();
    if (bitlocker.error) return bitlocker.error;
    if (bitlocker.value) suspendBitLocker();
    if (extraValue(entry, "had") == "true")
      return bcdedit({"/set", "{current}", setting, extraValue(entry, "old")});
    runTool("bcdedit", {"/deletevalue", "{current}", setting}, Output::discard);
    return {};
  };
  b.status = [setting, value]() -> TweakStatus {
    const auto now = bcdValue(setting);
    if (now.error) return now.error;
    return now.value.found && now.value.value == value;
  };
  return b;
}

FunctionBehaviours tasksBehaviours(const std::string& id) {
  FunctionBehaviours b;
  b.apply = [id]() -> base::Error {
    if (!hasBackup(id)) {
      const auto states = taskStates();
      if (states.error) return states.error;
      Extra recorded;
      for (const auto& task : telemetryTasks()) {
        const std::string state = taskState(states.value, task);
        if (!state.empty()) recorded[task] = state;
      }
      if (base::Error e = recordOnce(id, [&] { return recorded; })) return e;
    }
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
    const auto states = taskStates();
    if (states.error) return states.error;
    for (const auto& task : telemetryTasks())
      if (!taskState(states.value, task).empty()) changeTask(task, "/Enable");
    return {};
  };
  b.status = telemetryTasksOff;
  return b;
}

}  // namespace tweaks
