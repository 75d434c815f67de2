// The classic context menu (a registry key), memory compression (PowerShell's memory manager
// agent) and reserved storage (DISM, read through PowerShell).
#include <windows.h>

#include "base/text.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "tweaks/system_names.h"
#include "tweaks/function_parts.h"
#include "tweaks/function_probe.h"
#include "tweaks/tool_parse.h"

namespace tweaks {

namespace {

const char* const kMenuClass = "Software\\Classes\\CLSID\\{86ca1aa0-34aa-4e8b-a509-50c905bae2a2}";
// The classic menu's record keeps only whether the key was there: a per-user key.
const bool menuRecordPerUser = (declareUserRecords("classicmenu"), true);

const char* const kMenuServer =
    "Software\\Classes\\CLSID\\{86ca1aa0-34aa-4e8b-a509-50c905bae2a2}\\InprocServer32";

// Deletes an HKCU key and what lies under it; a key that is not there counts as done.
base::Error deleteUserKey(const std::string& path) {
  return deleteKeyTree("HKCU", path);
}

// A switch whose earlier state is one yes/no answer under "was": switching on records it and
// turns the feature off with `off`; switching off turns it back on with `on` unless it was
// off before. The tool's first output line is the error.
FunctionBehaviours offSwitch(const std::string& id, std::function<base::Result<bool>()> isOn,
                             std::function<base::Result<std::string>()> off,
                             std::function<base::Result<std::string>()> on) {
  FunctionBehaviours b;
  b.apply = [id, isOn, off]() -> base::Error {
    if (!hasBackup(id)) {
      const auto was = isOn();
      if (was.error) return was.error;
      if (base::Error e = recordOnce(id, [&] {
            return Extra{{"was", was.value ? "true" : "false"}};
          }))
        return e;
    }
    auto run = off();
    return run.error ? base::Error(firstLine(run.value)) : base::Error();
  };
  b.undo = [on](const std::optional<TweakBackup>& entry) -> base::Error {
    if (extraValue(entry, "was") == "false") return {};
    auto run = on();
    return run.error ? base::Error(firstLine(run.value)) : base::Error();
  };
  b.status = [isOn]() -> TweakStatus {
    const auto on = isOn();
    if (on.error) return on.error;
    return !on.value;
  };
  return b;
}

// One PowerShell run answers both memory compression and reserved storage. Each question is
// asked on its own, so one that fails leaves the other's answer; the answers are a boolean and
// an enumeration name, which PowerShell prints the same in every display language.
const char* const kSystemQuestions =
    "try { 'memcompress=' + (Get-MMAgent -ErrorAction Stop).MemoryCompression } "
    "catch { 'memcompress!' + $_ }; "
    "try { 'reservedstorage=' + (Get-WindowsReservedStorageState -ErrorAction Stop)"
    ".ReservedStorageState } catch { 'reservedstorage!' + $_ }";

base::Result<bool> systemAnswer(const std::string& question, const char* on, const char* off) {
  const auto run = probePs(kSystemQuestions);
  const auto answers = parseNamedAnswers(run.value);
  const auto it = answers.find(question);
  if (it == answers.end()) return base::fail<bool>(firstLine(run.value));
  if (it->second.error) return base::fail<bool>(firstLine(it->second.error.message()));
  if (base::equalFold(it->second.value, on)) return {true, {}};
  if (base::equalFold(it->second.value, off)) return {false, {}};
  return base::fail<bool>("PowerShell answered \"" + it->second.value + "\" for " + question);
}

base::Result<std::string> reservedStorage(const char* state) {
  return runTool("dism", {"/Online", "/Set-ReservedStorageState", state});
}

}  // namespace

base::Result<bool> memCompressionOn() {
  return systemAnswer("memcompress", "True", "False");
}

base::Result<bool> reservedStorageOn() {
  return systemAnswer("reservedstorage", "Enabled", "Disabled");
}

FunctionBehaviours classicMenuBehaviours() {
  FunctionBehaviours b;
  b.apply = []() -> base::Error {
    base::Error saved = recordOnce("classicmenu", [] {
      return Extra{{"parentExisted", keyExists("HKCU", kMenuClass) ? "yes" : "no"}};
    });
    if (saved) return saved;
    return writeChange(sz("HKCU", kMenuServer, "", ""));
  };
  b.undo = [](const std::optional<TweakBackup>& entry) -> base::Error {
    if (base::Error e = deleteUserKey(kMenuServer)) return e;
    if (extraValue(entry, "parentExisted") != "yes") return deleteUserKey(kMenuClass);
    return {};
  };
  b.status = [] { return keyExists("HKCU", kMenuServer); };
  return b;
}

FunctionBehaviours memCompressBehaviours() {
  return offSwitch(
      "memcompress", memCompressionOn,
      [] { return ps("Disable-MMAgent -MemoryCompression -ErrorAction Stop"); },
      [] { return ps("Enable-MMAgent -MemoryCompression -ErrorAction Stop"); });
}

FunctionBehaviours reservedStorageBehaviours() {
  return offSwitch(
      "reservedstorage", reservedStorageOn, [] { return reservedStorage("/State:Disabled"); },
      [] { return reservedStorage("/State:Enabled"); });
}

}  // namespace tweaks
