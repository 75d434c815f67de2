// Power plans, power settings of the current plan, and hibernation, through powercfg.
#include <cstdlib>

#include "base/text.h"
#include "tweaks/backups.h"
#include "tweaks/function_parts.h"
#include "tweaks/registry.h"
#include "tweaks/tool_parse.h"
#include "tweaks/tools.h"

namespace tweaks {

namespace {

const char* const kPowerPlan = "powerplan";
const char* const kHibernate = "hibernate";
const char* const kPowerKey = "SYSTEM\\CurrentControlSet\\Control\\Power";

// Decimal text as recorded in the backup; missing or unreadable text counts as 0.
uint64_t decimal(const std::string& text) {
  if (text.empty()) return 0;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
  return *end == '\0' && text[0] != '-' ? n : 0;
}

base::Error powercfgError(const std::string& output) {
  return base::Error("powercfg: " + std::string(base::trim(output)));
}

// A new copy of the scheme, or "" when powercfg made none.
std::string duplicateScheme(const std::string& guid) {
  auto run = runTool("powercfg", {"/duplicatescheme", guid});
  if (run.error) return {};
  return firstGuid(run.value);
}

// The scheme the plan switches to: a fresh copy of Ultimate Performance, or else High
// performance (copied first when this PC no longer has it).
std::string makePlanScheme() {
  const std::string made = duplicateScheme(kUltimateTemplate);
  if (!made.empty() && made != kUltimateTemplate) return made;
  if (schemeExists(kHighPerformance)) return kHighPerformance;
  const std::string copy = duplicateScheme(kHighPerformance);
  return copy.empty() ? kHighPerformance : copy;
}

base::Error setActive(const std::string& guid) {
  auto run = runTool("powercfg", {"/setactive", guid});
  return run.error ? powercfgError(run.value) : base::Error();
}

base::Error applyPowerPlan() {
  TweakBackup entry;
  if (auto existing = findBackup(kPowerPlan)) {
    entry = *existing;
  } else {
    entry.Extra["previous"] = activeScheme();
  }
  std::string created = extraValue(entry, "created");
  if (created.empty() || !schemeExists(created)) created = makePlanScheme();
  entry.Extra["created"] = created;
  if (base::Error e = changeBackups([&](BackupMap& store) { store[kPowerPlan] = entry; })) return e;
  return setActive(created);
}

base::Error undoPowerPlan(const std::optional<TweakBackup>& entry) {
  const std::string previous = extraValue(entry, "previous");
  return setActive(!previous.empty() && schemeExists(previous) ? previous : kBalanced);
}

bool powerPlanActive() {
  const std::string active = activeScheme();
  if (active.empty()) return false;
  if (active == kHighPerformance || active == kUltimateTemplate) return true;
  return extraValue(findBackup(kPowerPlan), "created") == active;
}

bool hibernationOff() {
  const SavedValue v = readValue("HKLM", kPowerKey, "HibernateEnabled");
  return v.Existed && v.Type == kRegDword && v.DW == 0;
}

base::Error hibernate(const char* to) {
  auto run = runTool("powercfg", {"/hibernate", to});
  return run.error ? powercfgError(run.value) : base::Error();
}

}  // namespace

std::string activeScheme() {
  auto run = runTool("powercfg", {"/getactivescheme"}, Output::stdoutOnly);
  return run.error ? std::string() : firstGuid(run.value);
}

bool schemeExists(const std::string& guid) {
  auto run = runTool("powercfg", {"/list"}, Output::stdoutOnly);
  return !run.error && base::lower(run.value).find(base::lower(guid)) != std::string::npos;
}

PowerIndexes powerValues(const std::string& subgroup, const std::string& setting) {
  auto run = runTool("powercfg", {"/q", "scheme_current", subgroup, setting});
  return run.error ? PowerIndexes() : parsePowerIndexes(run.value);
}

base::Error setPower(const std::string& subgroup, const std::string& setting, uint64_t ac,
                     uint64_t dc) {
  auto run = runTool("powercfg",
                     {"/setacvalueindex", "scheme_current", subgroup, setting, std::to_string(ac)});
  if (run.error) return base::Error("powercfg: " + firstLine(run.value));
  runTool("powercfg",
          {"/setdcvalueindex", "scheme_current", subgroup, setting, std::to_string(dc)});
  runTool("powercfg", {"/setactive", "scheme_current"});
  return {};
}

FunctionBehaviours powerPlanBehaviours() {
  return {applyPowerPlan, undoPowerPlan, powerPlanActive};
}

FunctionBehaviours powerSettingBehaviours(const std::string& id, const PowerSetting& p) {
  FunctionBehaviours b;
  b.apply = [id, p]() -> base::Error {
    if (!hasBackup(id)) {
      const PowerIndexes before = powerValues(p.subgroup, p.setting);
      if (!before.found) return base::Error("this power setting isn't available on this PC");
      const Extra extra = {{"ac", std::to_string(before.ac)}, {"dc", std::to_string(before.dc)}};
      if (base::Error e = recordOnce(id, [&] { return extra; })) return e;
    }
    return setPower(p.subgroup, p.setting, p.onAC, p.onDC);
  };
  b.undo = [p](const std::optional<TweakBackup>& entry) {
    if (entry && !entry->Extra.empty())
      return setPower(p.subgroup, p.setting, decimal(extraValue(entry, "ac")),
                      decimal(extraValue(entry, "dc")));
    return setPower(p.subgroup, p.setting, p.fallbackAC, p.fallbackDC);
  };
  b.status = [p] {
    const PowerIndexes now = powerValues(p.subgroup, p.setting);
    return now.found && now.ac == p.onAC;
  };
  return b;
}

FunctionBehaviours hibernateBehaviours() {
  FunctionBehaviours b;
  b.apply = []() -> base::Error {
    if (base::Error e = recordOnce(kHibernate, [] {
          return Extra{{"was", hibernationOff() ? "off" : "on"}};
        }))
      return e;
    return hibernate("off");
  };
  b.undo = [](const std::optional<TweakBackup>& entry) -> base::Error {
    if (extraValue(entry, "was") == "off") return {};
    return hibernate("on");
  };
  b.status = hibernationOff;
  return b;
}

}  // namespace tweaks
