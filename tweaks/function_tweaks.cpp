// The function-backed tweaks by id, and the once-only record of their earlier state.
#include "tweaks/function_tweaks.h"

#include "tweaks/system_names.h"
#include "tweaks/function_parts.h"

namespace tweaks {

namespace {

const char* const kProcessor = "54533251-82be-4824-96c1-47b60b740d00";

const std::map<std::string, PowerSetting>& powerSettings() {
  static const std::map<std::string, PowerSetting> table = {
      {"coreparking", {kProcessor, "0cc5b647-c1df-4637-891a-dec35c318583", 100, 100, 10, 10}},
      {"minproc", {kProcessor, "893dee8e-2bef-41e0-89c6-b55d0929964c", 100, 100, 5, 5}},
      {"boostmode", {kProcessor, "be337238-0d82-4146-a960-4f3749d470c7", 2, 2, 2, 2}},
      {"usbsuspend",
       {"2a737441-1930-4402-8d77-b2bebba308a3", "48e6b7a6-50f5-4782-a5d4-53bb8f07e226", 0, 0, 1,
        1}},
      {"pcieaspm",
       {"501a4d13-42af-4429-9fd1-a8218c268e20", "ee12f906-d277-404b-b6da-e5fa1a576df5", 0, 0, 1,
        2}},
      {"diskidle",
       {"0012ee47-9041-4b5d-9b77-535fba8b1442", "6738e2c4-e8a5-4a42-b16a-e040e769756e", 0, 0, 1200,
        600}},
  };
  return table;
}

}  // namespace

std::string extraValue(const std::optional<TweakBackup>& entry, const std::string& key) {
  if (!entry) return {};
  const auto it = entry->Extra.find(key);
  return it == entry->Extra.end() ? std::string() : it->second;
}

base::Error recordOnce(const std::string& key, const std::function<Extra()>& record) {
  if (hasBackup(key)) return {};
  Extra extra = record();
  return changeBackups([&](BackupMap& store) { store.try_emplace(key, TweakBackup{{}, extra}); });
}

namespace {

// A tweak whose state cannot be told is switched neither way: its status error stands, and
// nothing is recorded or changed.
FunctionBehaviours refusedUntilKnown(FunctionBehaviours b) {
  b.apply = [status = b.status, apply = b.apply]() -> base::Error {
    if (base::Error e = status().error) return e;
    return apply();
  };
  b.undo = [status = b.status, undo = b.undo](const std::optional<TweakBackup>& entry) {
    if (base::Error e = status().error) return e;
    return undo(entry);
  };
  return b;
}

FunctionBehaviours behavioursOf(const std::string& id) {
  if (id == "powerplan") return powerPlanBehaviours();
  if (id == "hibernate") return hibernateBehaviours();
  if (id == "classicmenu") return classicMenuBehaviours();
  if (id == "dyntick") return bcdBehaviours(id, "disabledynamictick", "yes");
  if (id == "memcompress") return memCompressBehaviours();
  if (id == "reservedstorage") return reservedStorageBehaviours();
  if (id == "telemtasks") return tasksBehaviours(id);
  const auto power = powerSettings().find(id);
  if (power != powerSettings().end()) return powerSettingBehaviours(id, power->second);
  return {};
}

}  // namespace

FunctionBehaviours functionBehaviours(const std::string& id) {
  FunctionBehaviours known = behavioursOf(id);
  if (known.status) return refusedUntilKnown(std::move(known));
  // Not one of ours: a tweak that cannot switch and reads as off, so nothing changes.
  FunctionBehaviours none;
  none.apply = [] { return base::Error("unknown tweak"); };
  none.undo = [](const std::optional<TweakBackup>&) { return base::Error("unknown tweak"); };
  none.status = [] { return false; };
  return none;
}

}  // namespace tweaks
