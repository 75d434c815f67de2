#include "boost/proc_rules.h"

#include <algorithm>
#include <map>

#include "base/files.h"
#include "base/text.h"
#include "boost/proc_tables.h"
#include "games/known_games.h"

namespace boost {

namespace {

bool containsAny(std::string_view text, const std::vector<std::string>& patterns) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return text.find(p) != std::string_view::npos; });
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool lacksPath(const exeName& exe) {
  return exe.full.empty();
}

}  // namespace

bool underWindowsFolder(std::string_view windowsFolder, std::string_view path) {
  return startsWith(base::lower(path), base::lower(windowsFolder) + "\\");
}

std::string appLabel(std::string_view full, std::string_view base) {
  if (const appInfo* app = knownApp(base)) return app->name;
  if (std::string label = helperLabel(base); !label.empty()) return label;
  return ::base::fileStem(full);
}

bool keepOpen(std::string_view full, std::string_view base) {
  if (containsAny(base::lower(full), keepOpenPatterns())) return true;
  const appInfo* app = knownApp(base);
  return app != nullptr && app->kind == "game";
}

bool supportsGame(std::string_view full, std::string_view base) {
  if (games::knownGames().contains(base)) return true;
  return containsAny(base::lower(full), gamePatterns());
}

std::string appNameOf(std::string_view full, std::string_view base) {
  if (const appInfo* app = knownApp(base)) return app->name;
  return ::base::fileStem(full);
}

std::vector<std::string> normalizeKeepOpen(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& raw : names) {
    std::string name = base::lower(base::trim(raw));
    if (name.empty() || std::find(out.begin(), out.end(), name) != out.end()) continue;
    out.push_back(std::move(name));
  }
  std::sort(out.begin(), out.end());
  return out;
}

nameSet keepSetOf(const std::vector<std::string>& entries) {
  nameSet keep;
  for (const std::string& e : entries) keep.insert(base::lower(e));
  return keep;
}

std::vector<appGroup> groupBackgroundApps(const std::vector<procRow>& rows,
                                          const std::string& windowsFolder,
                                          const exeNameLookup& nameOf, const memoryLookup& memOf) {
  std::vector<appGroup> groups;
  std::map<std::string, size_t> byKey;
  for (const procRow& row : rows) {
    if (neverClose().contains(row.name)) continue;
    const exeName exe = nameOf(row.pid);
    if (lacksPath(exe) || sys::isWindowsPathIn(windowsFolder, exe.full) ||
        neverClose().contains(exe.base))
      continue;
    const appInfo* app = knownApp(exe.base);
    const std::string key = app ? app->name : exe.base;
    auto [it, added] = byKey.emplace(key, groups.size());
    if (added) {
      groups.push_back(app ? appGroup{exe.base, app->name, 0, 0, app->kind, app->suggest}
                           : appGroup{exe.base, ::base::fileStem(exe.full), 0, 0, "other", false});
    }
    appGroup& group = groups[it->second];
    group.processes += 1;
    group.memory += memOf(row.pid);
  }
  std::stable_sort(groups.begin(), groups.end(), [](const appGroup& a, const appGroup& b) {
    if (a.processes != b.processes) return a.processes > b.processes;
    return a.memory > b.memory;
  });
  return groups;
}

std::vector<pick> pickApps(const std::vector<procRow>& rows, const std::string& windowsFolder,
                           const exeNameLookup& nameOf, const std::vector<std::string>& appNames) {
  std::vector<pick> picks;
  for (const procRow& row : rows) {
    const exeName exe = nameOf(row.pid);
    if (lacksPath(exe) || sys::isWindowsPathIn(windowsFolder, exe.full) ||
        neverClose().contains(exe.base))
      continue;
    std::string name = appNameOf(exe.full, exe.base);
    if (std::find(appNames.begin(), appNames.end(), name) != appNames.end())
      picks.push_back({row.pid, name, exe.base});
  }
  return picks;
}

std::vector<pick> pickUnneeded(const std::vector<procRow>& rows, const nameSet& keep) {
  std::vector<pick> picks;
  for (const procRow& row : rows) {
    std::string label = helperLabel(row.name);
    if (label.empty() || neverClose().contains(row.name) || keep.contains(row.name)) continue;
    picks.push_back({row.pid, std::move(label), row.name});
  }
  return picks;
}

std::vector<pick> pickEverythingElse(const std::vector<procRow>& rows,
                                     const std::string& windowsFolder, const exeNameLookup& nameOf,
                                     const nameSet& keep) {
  std::vector<pick> picks;
  for (const procRow& row : rows) {
    if (neverClose().contains(row.name)) continue;
    const exeName exe = nameOf(row.pid);
    if (lacksPath(exe) || neverClose().contains(exe.base) ||
        underWindowsFolder(windowsFolder, exe.full) || keepOpen(exe.full, exe.base) ||
        keep.contains(exe.base))
      continue;
    picks.push_back({row.pid, appLabel(exe.full, exe.base), exe.base});
  }
  return picks;
}

std::vector<boostTarget> selectBoostTargets(const std::vector<procRow>& rows,
                                            const std::string& windowsFolder,
                                            const exeNameLookup& nameOf, const nameSet& exclude,
                                            bool protectGames) {
  std::vector<boostTarget> targets;
  for (const procRow& row : rows) {
    if (boostSpared().contains(row.name) || exclude.contains(row.name)) continue;
    if (std::string label = helperLabel(row.name); !label.empty()) {
      targets.push_back({row.pid, row.name, std::move(label), ""});
      continue;
    }
    const exeName exe = nameOf(row.pid);
    if (lacksPath(exe) || boostSpared().contains(exe.base) || exclude.contains(exe.base) ||
        underWindowsFolder(windowsFolder, exe.full))
      continue;
    if (protectGames && supportsGame(exe.full, exe.base)) continue;
    targets.push_back({row.pid, exe.base, appLabel(exe.full, exe.base), exe.full});
  }
  return targets;
}

std::vector<closable> closableRows(const std::vector<boostTarget>& targets, const nameSet& keep) {
  std::vector<closable> rows;
  std::map<std::string, size_t> byExe;
  for (const boostTarget& t : targets) {
    auto [it, added] = byExe.emplace(t.base, rows.size());
    if (added) rows.push_back({t.base, t.label, keep.contains(t.base), true, 0});
    rows[it->second].processes += 1;
  }
  for (const std::string& entry : keep) {
    if (byExe.contains(entry)) continue;
    const appInfo* app = knownApp(entry);
    rows.push_back({entry, app ? app->name : ::base::fileStem(entry), true, false, 0});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const closable& a, const closable& b) {
    if (a.keep != b.keep) return a.keep;
    return base::lower(a.name) < base::lower(b.name);
  });
  return rows;
}

void tallyOutcomes(const std::vector<closeOutcome>& outcomes, std::vector<std::string>& closed,
                   std::vector<std::string>& failed) {
  std::set<std::string> ok, bad;
  for (const closeOutcome& o : outcomes) (o.closed ? ok : bad).insert(o.label);
  closed.assign(ok.begin(), ok.end());
  failed.clear();
  for (const std::string& label : bad)
    if (!ok.contains(label)) failed.push_back(label);
}

}  // namespace boost
