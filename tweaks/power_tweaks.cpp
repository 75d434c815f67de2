// Power plans, power settings of the current plan, and hibernation, through powercfg.
#include <cstdlib>

#include "base/text.h"
#include "tweaks/system_names.h"
#include "tweaks/function_parts.h"
#include "tweaks/function_probe.h"
#include "tweaks/tool_parse.h"

namespace tweaks {

namespace {

const char* const kPowerPlan = "powerplan";
const char* const kHibernate = "hibernate";
const char* const kPowerKey = "SYSTEM\\CurrentControlSet\\Control\\Power";
const char* const kUnavailable = "this power setting isn't available on this PC";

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
    auto active = activeSchemeSettings();
    if (active.error) return active.error;
    entry.Extra["previous"] = active.value.guid;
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

TweakStatus powerPlanActive() {
  auto active = activeSchemeSettings();
  if (active.error) return active.error;
  const std::string& guid = active.value.guid;
  if (guid == kHighPerformance || guid == kUltimateTemplate) return true;
  return extraValue(findBackup(kPowerPlan), "created") == guid;
}

// The setting as the active scheme holds it, with that scheme's GUID.
struct SchemeSetting {
  std::string scheme;
  PowerIndexes now;
};

base::Result<SchemeSetting> readSetting(const PowerSetting& p) {
  auto active = activeSchemeSettings();
  if (active.error) return base::fail<SchemeSetting>(active.error.message());
  const PowerIndexes now = active.value.setting(p.subgroup, p.setting);
  if (!now.found) return base::fail<SchemeSetting>(kUnavailable);
  return {{active.value.guid, now}, {}};
}

// The values recorded for another scheme go back into it (unless it was deleted since).
base::Error restoreOtherScheme(const std::string& scheme, const PowerSetting& p,
                               const std::optional<TweakBackup>& entry) {
  if (!schemeExists(scheme)) return {};
  return setPower(scheme, false, p, decimal(extraValue(entry, "ac")),
                  decimal(extraValue(entry, "dc")));
}

// Power setting backups belong to the scheme they were read from ("scheme"; an entry without
// it is taken for the active scheme's). When the power plan has switched schemes since, the
// recorded values go back into their own scheme, never into the active one.
base::Error applyPowerSetting(const std::string& id, const PowerSetting& p) {
  auto read = readSetting(p);
  if (read.error) return read.error;
  const std::string& scheme = read.value.scheme;
  const auto entry = findBackup(id);
  const std::string recorded = extraValue(entry, "scheme");
  const bool otherScheme = entry && !recorded.empty() && recorded != scheme;
  if (otherScheme) {
    if (base::Error e = restoreOtherScheme(recorded, p, entry)) return e;
  }
  if (!entry || otherScheme) {
    const Extra extra = {{"scheme", scheme},
                         {"ac", std::to_string(read.value.now.ac)},
                         {"dc", std::to_string(read.value.now.dc)}};
    if (base::Error e = changeBackups([&](BackupMap& store) {
          store[id] = TweakBackup{{}, extra};
        }))
      return e;
  }
  return setPower(scheme, true, p, p.onAC, p.onDC);
}

base::Error undoPowerSetting(const PowerSetting& p, const std::optional<TweakBackup>& entry) {
  auto read = readSetting(p);
  if (read.error) return read.error;
  const std::string& active = read.value.scheme;
  if (!entry || entry->Extra.empty()) return setPower(active, true, p, p.fallbackAC, p.fallbackDC);
  const std::string recorded = extraValue(entry, "scheme");
  if (recorded.empty() || recorded == active)
    return setPower(active, true, p, decimal(extraValue(entry, "ac")),
                    decimal(extraValue(entry, "dc")));
  if (base::Error e = restoreOtherScheme(recorded, p, entry)) return e;
  // Nothing was recorded for the active scheme: where the tweak is on in it, Windows' own
  // values switch it off.
  if (read.value.now.ac != p.onAC) return {};
  return setPower(active, true, p, p.fallbackAC, p.fallbackDC);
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

base::Result<PowerScheme> activeSchemeSettings() {
  auto run = probeTool("powercfg", {"/q", "scheme_current"});
  if (run.error) return base::fail<PowerScheme>("powercfg: " + firstLine(run.value));
  PowerScheme scheme = parsePowerScheme(run.value);
  if (scheme.guid.empty()) return base::fail<PowerScheme>("powercfg named no active power scheme");
  return {scheme, {}};
}

bool schemeExists(const std::string& guid) {
  auto run = probeTool("powercfg", {"/list"}, Output::stdoutOnly);
  return !run.error && base::lower(run.value).find(base::lower(guid)) != std::string::npos;
}

base::Error setPower(const std::string& scheme, bool active, const PowerSetting& p, uint64_t ac,
                     uint64_t dc) {
  auto run =
      runTool("powercfg", {"/setacvalueindex", scheme, p.subgroup, p.setting, std::to_string(ac)});
  if (run.error) return base::Error("powercfg: " + firstLine(run.value));
  runTool("powercfg", {"/setdcvalueindex", scheme, p.subgroup, p.setting, std::to_string(dc)});
  if (active) runTool("powercfg", {"/setactive", "scheme_current"});
  return {};
}

FunctionBehaviours powerPlanBehaviours() {
  return {applyPowerPlan, undoPowerPlan, powerPlanActive};
}

FunctionBehaviours powerSettingBehaviours(const std::string& id, const PowerSetting& p) {
  FunctionBehaviours b;
  b.apply = [id, p] { return applyPowerSetting(id, p); };
  b.undo = [p](const std::optional<TweakBackup>& entry) { return undoPowerSetting(p, entry); };
  b.status = [p]() -> TweakStatus {
    auto read = readSetting(p);
    if (read.error) return read.error;
    return read.value.now.ac == p.onAC;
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
