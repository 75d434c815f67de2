#include "app/action_table.h"

#include <map>

#include "app/shell_actions.h"
#include "app/shell.h"
#include "boost/actions.h"
#include "bundle/actions.h"
#include "games/actions.h"
#include "games/file_actions.h"
#include "games/nvactions.h"
#include "maint/actions.h"
#include "maint/upkeep_actions.h"
#include "maint/launcher_actions.h"
#include "net/actions.h"
#include "tweaks/actions.h"
#include "update/actions.h"
#include "app/winhelpers.h"

namespace app {

namespace {

base::Reply addGame(const base::RawArgs& raw) {
  return games::actionAddGame(raw, mainWindow());
}

base::Reply exportSetup(const base::RawArgs& raw) {
  return bundle::actionExportSetup(raw, sys::dialogOwnedBy(mainWindow()));
}

base::Reply importSetup(const base::RawArgs& raw) {
  return bundle::actionImportSetup(raw, sys::dialogOwnedBy(mainWindow()));
}

base::Reply installUpdate(const base::RawArgs& raw) {
  return update::actionInstallUpdate(raw, {exePath, closeSoon});
}

std::vector<ActionRow> buildTable() {
  return {
      {"usage", maint::actionUsage, Lock::free},
      {"system", maint::actionSystem, Lock::free},
      {"tweaks", tweaks::actionTweaks, Lock::locked},
      {"setTweak", tweaks::actionSetTweak, Lock::locked},
      {"applyMany", tweaks::actionApplyMany, Lock::locked},
      {"undoMany", tweaks::actionUndoMany, Lock::locked},
      {"restartExplorer", tweaks::actionRestartExplorer, Lock::locked},
      {"presets", bundle::actionPresets, Lock::free},
      {"revertPreview", bundle::actionRevertPreview, Lock::free},
      {"revertAll", bundle::actionRevertAll, Lock::locked},
      {"restorePoint", tweaks::actionRestorePoint, Lock::locked},
      {"exportSetup", exportSetup, Lock::locked},
      {"importSetup", importSetup, Lock::locked},
      {"closableApps", boost::actionClosableApps, Lock::free},
      {"setKeepOpen", boost::actionSetKeepOpen, Lock::locked},
      {"apps", boost::actionApps, Lock::free},
      {"closeApps", boost::actionCloseApps, Lock::locked},
      {"releaseMemory", boost::actionReleaseMemory, Lock::locked},
      {"boostRun", boost::actionBoostRun, Lock::locked},
      {"boostEnd", boost::actionBoostEnd, Lock::locked},
      {"boostStatus", boost::actionBoostStatus, Lock::free},
      {"boostOptions", boost::actionBoostOptions, Lock::locked},
      {"unneededServices", boost::actionUnneededServices, Lock::free},
      {"stopServices", boost::actionStopServices, Lock::locked},
      {"timer", boost::actionTimer, Lock::free},
      {"setTimer", boost::actionSetTimer, Lock::locked},
      {"games", games::actionGames, Lock::free},
      {"addGame", addGame, Lock::locked},
      {"removeGame", games::actionRemoveGame, Lock::locked},
      {"setGame", games::actionSetGame, Lock::locked},
      {"fnStatus", games::actionFnStatus, Lock::free},
      {"fnApply", games::actionFnApply, Lock::locked},
      {"fnRestore", games::actionFnRestore, Lock::locked},
      {"fnLock", games::actionFnLock, Lock::locked},
      {"potatoStatus", games::actionPotatoStatus, Lock::free},
      {"potatoApply", games::actionPotatoApply, Lock::locked},
      {"potatoRestore", games::actionPotatoRestore, Lock::locked},
      {"nvStatus", games::actionNvStatus, Lock::free},
      {"nvApply", games::actionNvApply, Lock::locked},
      {"nvRestore", games::actionNvRestore, Lock::locked},
      {"fnTexStatus", games::actionFnTexStatus, Lock::free},
      {"fnTexApply", games::actionFnTexApply, Lock::locked},
      {"fnTexRestore", games::actionFnTexRestore, Lock::locked},
      {"elevation", actionElevation, Lock::free},
      {"runAsAdmin", actionRunAsAdmin, Lock::free},
      {"fullscreen", actionFullscreen, Lock::free},
      {"openURL", actionOpenURL, Lock::free},
      {"openDiscord", actionOpenDiscord, Lock::free},
      {"activity", actionActivity, Lock::free},
      {"scanJunk", maint::actionScanJunk, Lock::free},
      {"cleanJunk", maint::actionCleanJunk, Lock::locked},
      {"bloat", maint::actionBloat, Lock::free},
      {"removeBloat", maint::actionRemoveBloat, Lock::locked},
      {"installables", maint::actionInstallables, Lock::free},
      {"installApp", maint::actionInstallApp, Lock::free},
      {"startup", maint::actionStartup, Lock::free},
      {"setStartup", maint::actionSetStartup, Lock::locked},
      {"pingTest", net::actionPingTest, Lock::free},
      {"dnsBench", net::actionDnsBench, Lock::free},
      {"setDNS", net::actionSetDNS, Lock::locked},
      {"dnsHasBackup", net::actionDnsHasBackup, Lock::free},
      {"flushDNS", net::actionFlushDNS, Lock::locked},
      {"resetNetwork", net::actionResetNetwork, Lock::locked},
      {"repair", maint::actionRepair, Lock::locked},
      {"optimizeDrives", maint::actionOptimizeDrives, Lock::locked},
      {"systemRestore", maint::actionSystemRestore, Lock::locked},
      {"checkUpdate", update::actionCheckUpdate, Lock::free},
      {"installUpdate", installUpdate, Lock::locked},
      {"startupCheck", update::actionStartupCheck, Lock::free},
      {"cleanupReport", update::actionCleanupReport, Lock::free},
  };
}

}  // namespace

const std::vector<ActionRow>& actionTable() {
  static const std::vector<ActionRow> table = buildTable();
  return table;
}

const ActionRow* findAction(const std::string& name) {
  static const std::map<std::string, const ActionRow*> byName = [] {
    std::map<std::string, const ActionRow*> m;
    for (const auto& row : actionTable()) m.emplace(row.name, &row);
    return m;
  }();
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

std::set<std::string> lockFreeActions() {
  std::set<std::string> names;
  for (const auto& row : actionTable())
    if (row.lock == Lock::free) names.insert(row.name);
  return names;
}

}  // namespace app
