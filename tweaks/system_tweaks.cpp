// The classic context menu (a registry key), memory compression (PowerShell's memory manager
// agent) and reserved storage (DISM).
#include <windows.h>

#include "base/text.h"
#include "base/utf.h"
#include "base/winerror.h"
#include "tweaks/backups.h"
#include "tweaks/function_parts.h"
#include "tweaks/registry.h"
#include "tweaks/tools.h"

namespace tweaks {

namespace {

const char* const kMenuClass = "Software\\Classes\\CLSID\\{86ca1aa0-34aa-4e8b-a509-50c905bae2a2}";
const char* const kMenuServer =
    "Software\\Classes\\CLSID\\{86ca1aa0-34aa-4e8b-a509-50c905bae2a2}\\InprocServer32";

// Deletes an HKCU key and what lies under it; a key that is not there counts as done.
base::Error deleteUserKey(const std::string& path) {
  const LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, base::utf16(path).c_str());
  if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return {};
  return base::winError(status);
}

// A switch whose earlier state is one yes/no answer under "was": switching on records it and
// turns the feature off with `off`; switching off turns it back on with `on` unless it was
// off before. The tool's first output line is the error.
FunctionBehaviours offSwitch(const std::string& id, std::function<bool()> isOn,
                             std::function<base::Result<std::string>()> off,
                             std::function<base::Result<std::string>()> on) {
  FunctionBehaviours b;
  b.apply = [id, isOn, off]() -> base::Error {
    if (base::Error e = recordOnce(id, [&] { return Extra{{"was", isOn() ? "true" : "false"}}; }))
      return e;
    auto run = off();
    return run.error ? base::Error(firstLine(run.value)) : base::Error();
  };
  b.undo = [on](const std::optional<TweakBackup>& entry) -> base::Error {
    if (extraValue(entry, "was") == "false") return {};
    auto run = on();
    return run.error ? base::Error(firstLine(run.value)) : base::Error();
  };
  b.status = [isOn] { return !isOn(); };
  return b;
}

base::Result<std::string> reservedStorage(const char* state) {
  return runTool("dism", {"/Online", "/Set-ReservedStorageState", state});
}

}  // namespace

bool memCompressionOn() {
  return base::lower(ps("(Get-MMAgent).MemoryCompression").value).find("true") != std::string::npos;
}

bool reservedStorageOn() {
  auto run = runTool("dism", {"/Online", "/Get-ReservedStorageState"});
  return base::lower(run.value).find("enabled") != std::string::npos;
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
