// Stands in for schtasks: the state of scheduled tasks, for /Query /TN (CSV, list or table)
// and /Change /TN with /Enable or /Disable. Tasks live in schtasks.json as "tasks": {full
// task path: "Ready" | "Running" | "Disabled"}; a task missing there does not exist.
#include "standin.h"

using standin::Json;

namespace {

const char* const kTelemetryTasks[] = {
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

// A PC as installed: the usual telemetry tasks plus a couple of others, all ready.
Json initialState() {
  Json tasks = Json::object();
  for (const char* path : kTelemetryTasks) tasks[path] = "Ready";
  tasks["\\Microsoft\\Windows\\Defrag\\ScheduledDefrag"] = "Ready";
  tasks["\\Microsoft\\Windows\\UpdateOrchestrator\\Schedule Scan"] = "Ready";
  return Json{{"tasks", tasks}};
}

int fail(const std::string& text) {
  standin::out(text + "\n");
  return 1;
}

const char* const kNotFound = "ERROR: The system cannot find the file specified.";

int usage(const std::string& arg) {
  return fail("ERROR: Invalid argument/option - '" + arg + "'.\nType \"SCHTASKS /?\" for usage.");
}

// The task's key in the state, found without regard to letter case as Windows does.
std::string findTask(const Json& tasks, std::string name) {
  if (!name.empty() && name[0] != '\\') name = "\\" + name;
  for (const auto& [path, status] : tasks.items())
    if (standin::same(path, name)) return path;
  return {};
}

std::string option(const std::vector<std::string>& args, const std::string& name) {
  for (size_t i = 1; i + 1 < args.size(); ++i)
    if (standin::same(args[i], name)) return args[i + 1];
  return {};
}

bool flag(const std::vector<std::string>& args, const std::string& name) {
  for (size_t i = 1; i < args.size(); ++i)
    if (standin::same(args[i], name)) return true;
  return false;
}

std::string folderOf(const std::string& path) {
  const size_t at = path.rfind('\\');
  return at == 0 ? "\\" : path.substr(0, at);
}

int query(const Json& state, const std::vector<std::string>& args) {
  const std::string path = findTask(state["tasks"], option(args, "/TN"));
  if (path.empty()) return fail(kNotFound);
  const std::string status = state["tasks"][path];
  const std::string name = path.substr(path.rfind('\\') + 1);
  const std::string format = standin::lower(option(args, "/FO"));
  const bool header = !flag(args, "/NH");
  if (format == "csv") {
    std::string text = header ? "\"TaskName\",\"Next Run Time\",\"Status\"\n" : "";
    standin::out(text + "\"" + path + "\",\"N/A\",\"" + status + "\"\n");
    return 0;
  }
  if (format == "list") {
    standin::out("\nFolder: " + folderOf(path) + "\nHostName:      DESKTOP\nTaskName:      " +
                 path + "\nNext Run Time: N/A\nStatus:        " + status +
                 "\nLogon Mode:    Interactive/Background\n");
    return 0;
  }
  std::string line = name;
  line.resize(std::max<size_t>(name.size() + 1, 41), ' ');
  std::string text = "\nFolder: " + folderOf(path) + "\n";
  if (header)
    text +=
        "TaskName                                 Next Run Time          Status\n"
        "======================================== ====================== ===============\n";
  standin::out(text + line + "N/A                    " + status + "\n");
  return 0;
}

int change(Json& state, const std::vector<std::string>& args) {
  const bool enable = flag(args, "/Enable"), disable = flag(args, "/Disable");
  if (enable == disable) return usage(args.back());
  const std::string path = findTask(state["tasks"], option(args, "/TN"));
  if (path.empty()) return fail(kNotFound);
  Json& status = state["tasks"][path];
  if (disable) status = "Disabled";
  if (enable && status == "Disabled") status = "Ready";
  standin::saveState("schtasks", state);
  standin::out("SUCCESS: The parameters of scheduled task \"" + path + "\" have been changed.\n");
  return 0;
}

}  // namespace

int main() {
  const auto args = standin::arguments();
  if (args.empty()) return usage("");
  if (standin::toldToFail("schtasks", standin::joined(args)))
    return fail("ERROR: Access is denied.");
  Json state = standin::loadState("schtasks", initialState());
  try {
    if (standin::same(args[0], "/Query")) return query(state, args);
    if (standin::same(args[0], "/Change")) return change(state, args);
  } catch (const std::exception&) {
    return fail("ERROR: The task image is corrupt or has been tampered with.");
  }
  return usage(args[0]);
}
