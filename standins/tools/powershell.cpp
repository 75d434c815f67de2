// Stands in for Windows PowerShell, for exactly the scripts the program runs with -Command:
// each known script (after the "$ProgressPreference='SilentlyContinue'; " prefix) has a
// handler below; every script is recorded in powershell.runs. Anything else fails the way
// PowerShell reports an unknown command. State in powershell.json: "memoryCompression" (the memory
// manager agent's compression switch), "systemProtection" (System Restore on for the system
// drive) and "restorePoints" (the points made, each with its description and the creation
// frequency limit in force then); the reserved storage state is DISM's, in dism.json. Errors
// are in the display language; booleans and enumeration names are the same in every language, as in
// PowerShell.
#include <windows.h>

#include <functional>
#include <map>

#include "powershell_appx.h"
#include "standin.h"

using standin::Json;

namespace {

Json initialState() {
  return Json{
      {"memoryCompression", true}, {"systemProtection", true}, {"restorePoints", Json::array()}};
}

// PowerShell's report of a terminating error in a -Command script, and its exit code.
int cmdletError(const std::string& command, const std::string& message,
                const std::string& category) {
  standin::out(command + " : " + message +
               "\nAt line:1 char:40\n+ $ProgressPreference='SilentlyContinue'; " + command +
               " ...\n+                                        " +
               std::string(command.size(), '~') + "\n    + CategoryInfo          : " + category +
               "\n    + FullyQualifiedErrorId : " + command + "\n \n");
  return 1;
}

std::string accessDenied() {
  return standin::say("Access is denied.", "Zugriff verweigert");
}

// The program's status questions, each answered on a line of its own ("name=value"), or
// "name!message" when its cmdlet fails (told to fail as "powershell Get-MMAgent" or
// "powershell Get-WindowsReservedStorageState").
int systemQuestions(Json& state) {
  std::string text = standin::toldToFail("powershell", "Get-MMAgent")
                         ? "memcompress!" + accessDenied()
                         : std::string("memcompress=") +
                               (state["memoryCompression"].get<bool>() ? "True" : "False");
  text += "\n";
  if (standin::toldToFail("powershell", "Get-WindowsReservedStorageState")) {
    text += "reservedstorage!" + accessDenied();
  } else {
    const Json dism =
        standin::loadState("dism", Json{{"reservedStorage", true}, {"servicing", false}});
    text += std::string("reservedstorage=") +
            (dism["reservedStorage"].get<bool>() ? "Enabled" : "Disabled");
  }
  standin::out(text + "\n");
  return 0;
}

int setCompression(Json& state, bool on) {
  state["memoryCompression"] = on;
  standin::saveState("powershell", state);
  return 0;
}

// Windows' limit on restore points, in minutes: 1440 when the value is not set.
DWORD restorePointFrequency() {
  DWORD minutes = 0;
  DWORD size = sizeof(minutes);
  const LSTATUS read = RegGetValueW(
      HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SystemRestore",
      L"SystemRestorePointCreationFrequency", RRF_RT_REG_DWORD, nullptr, &minutes, &size);
  return read == ERROR_SUCCESS ? minutes : 1440;
}

// Checkpoint-Computer: refused while System Protection is off; while the frequency limit is in
// force and a point exists already (the stand-in's points are all recent), only a warning and
// no new point, as Windows does within the limit.
int checkpoint(Json& state) {
  if (!state.value("systemProtection", true)) {
    standin::out(
        "Checkpoint-Computer : " +
        standin::say("The service cannot be started, either because it is disabled or because it "
                     "has no enabled devices associated with it. (Exception from HRESULT: "
                     "0x80070422)",
                     "Der Dienst kann nicht gestartet werden, da er deaktiviert ist oder nicht "
                     "über aktivierte Geräte verfügt. (Ausnahme von HRESULT: 0x80070422)") +
        "\nAt line:1 char:120\n    + CategoryInfo          : NotSpecified: (:) "
        "[Checkpoint-Computer], COMException\n");
    return 1;
  }
  const DWORD minutes = restorePointFrequency();
  Json& points = state["restorePoints"];
  if (!points.is_array()) points = Json::array();
  if (minutes != 0 && !points.empty()) {
    standin::out("WARNING: " +
                 standin::say("A new system restore point cannot be created because "
                              "one has already been created within the past " +
                                  std::to_string(minutes) + " minutes.",
                              "Es kann kein neuer Systemwiederherstellungspunkt "
                              "erstellt werden.") +
                 "\n");
    return 0;
  }
  // The program's description, which doubles as the mark its copies are known by: held whole in
  // this file, it would make the stand-in pass for a copy of the program in the folder they share.
  static volatile char dash = '-';
  const std::string description = std::string("Tessarune ") + dash + " before tweaks";
  points.push_back(Json{{"description", description}, {"frequency", minutes}});
  standin::saveState("powershell", state);
  return 0;
}

using Script = std::function<int(Json&)>;

const std::map<std::string, Script>& scripts() {
  static const std::map<std::string, Script> table = {
      {"(get-mmagent).memorycompression",
       [](Json& state) {
         standin::out(state["memoryCompression"].get<bool>() ? "True\n" : "False\n");
         return 0;
       }},
      {"disable-mmagent -memorycompression -erroraction stop",
       [](Json& state) { return setCompression(state, false); }},
      {"enable-mmagent -memorycompression -erroraction stop",
       [](Json& state) { return setCompression(state, true); }},
      {"try { 'memcompress=' + (get-mmagent -erroraction stop).memorycompression } "
       "catch { 'memcompress!' + $_ }; "
       "try { 'reservedstorage=' + (get-windowsreservedstoragestate -erroraction stop)"
       ".reservedstoragestate } catch { 'reservedstorage!' + $_ }",
       systemQuestions},
      // Pushes each up adapter's "NameServer" to its DNS client; nothing is printed.
      {"get-netadapter -physical -erroraction silentlycontinue | where-object status "
       "-eq 'up' | foreach-object { $i=$_.ifindex; $g=$_.interfaceguid; "
       "$v=(get-itemproperty "
       "\"hklm:\\system\\currentcontrolset\\services\\tcpip\\parameters\\interfaces\\$g\" "
       "-name nameserver -erroraction silentlycontinue).nameserver; if ($v) { "
       "set-dnsclientserveraddress -interfaceindex $i -serveraddresses ($v -split "
       "',') } else { set-dnsclientserveraddress -interfaceindex $i "
       "-resetserveraddresses } }",
       [](Json&) { return 0; }},
      {"$erroractionpreference='stop'; enable-computerrestore -drive \"$env:systemdrive\\\" "
       "-erroraction silentlycontinue; checkpoint-computer -description 'tessarune - before "
       "tweaks' -restorepointtype modify_settings",
       checkpoint},
  };
  return table;
}

std::string firstWord(const std::string& script) {
  std::string word = script.substr(0, script.find(' '));
  if (!word.empty() && word[0] == '(') word = word.substr(1, word.find(')') - 1);
  return word;
}

}  // namespace

int main() {
  const auto args = standin::arguments();
  std::string script;
  for (size_t i = 0; i < args.size(); ++i) {
    if (standin::same(args[i], "-Command") || standin::same(args[i], "-c")) {
      script = standin::joined(
          std::vector<std::string>(args.begin() + static_cast<long>(i) + 1, args.end()));
      break;
    }
  }
  const std::string prefix = "$ProgressPreference='SilentlyContinue'; ";
  if (standin::startsWith(script, prefix)) script = script.substr(prefix.size());
  while (!script.empty() && (script.back() == ' ' || script.back() == ';')) script.pop_back();
  standin::record("powershell", {script});
  const std::string command = firstWord(script);
  if (standin::toldToFail("powershell", script))
    return cmdletError(command, accessDenied(),
                       "PermissionDenied: (:) [" + command + "], UnauthorizedAccessException");
  if (const auto handled = appxScript(script)) return *handled;
  const auto it = scripts().find(standin::lower(script));
  if (it == scripts().end())
    return cmdletError(command,
                       standin::say("The term '" + command +
                                        "' is not recognized as the name of a cmdlet, function, "
                                        "script file, or operable program. Check the spelling of "
                                        "the name, or if a path was included, verify that the "
                                        "path is correct and try again.",
                                    "Die Benennung \"" + command +
                                        "\" wurde nicht als Name eines Cmdlet, einer Funktion, "
                                        "einer Skriptdatei oder eines ausführbaren Programms "
                                        "erkannt."),
                       "ObjectNotFound: (" + command + ":String) [], CommandNotFoundException");
  Json state = standin::loadState("powershell", initialState());
  return it->second(state);
}
