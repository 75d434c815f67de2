// Installing and upgrading programs with the Windows Package Manager (winget).
#include <windows.h>

#include <chrono>
#include <mutex>

#include "base/files.h"
#include "base/text.h"
#include "base/utf.h"
#include "core/activity.h"
#include "core/datadir.h"
#include "maint/apps.h"
#include "maint/apps_rules.h"
#include "maint/winget.h"
#include "system/tools.h"

namespace maint {

namespace {

// One winget install or upgrade at a time: the page installs one program after another, and
// calls that overlap wait for each other here.
std::mutex installLock;

const installable* findInstallable(const std::string& id) {
  for (const auto& row : installableTable())
    if (row.id == id) return &row;
  return nullptr;
}

// Deletes the file when it goes out of scope, whichever way the function ends.
class DeleteOnExit {
 public:
  explicit DeleteOnExit(std::string path) : path_(std::move(path)) {}
  ~DeleteOnExit() { DeleteFileW(base::utf16(path_).c_str()); }
  DeleteOnExit(const DeleteOnExit&) = delete;
  DeleteOnExit& operator=(const DeleteOnExit&) = delete;

 private:
  std::string path_;
};

}  // namespace

base::Result<std::string> wingetPath() {
  // Only App Installer's own folder, which the user cannot write: see maint/winget.h.
  auto found = appInstallerWinget();
  if (!found.error) return found;
  return base::fail<std::string>(
      "winget isn't installed. Install \"App Installer\" from the Microsoft Store, then try again");
}

base::Result<std::vector<installable>> listInstallables() {
  auto winget = wingetPath();
  if (winget.error) return {{}, winget.error};
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // The export is written by winget running as administrator: into the data folder, which only
  // administrators may change, never into a folder the user's TMP names.
  const std::string file = base::joinPath(
      core::dataDir(), base::strf("tessarune-winget-%lld.json", static_cast<long long>(now)));
  DeleteOnExit removeFile(file);
  sys::runTool(winget.value,
               {"export", "-o", file, "--accept-source-agreements", "--disable-interactivity"},
               sys::Output::discard, sys::kLongDeadline);
  std::set<std::string> ids;
  if (auto text = base::readFile(file); !text.error) ids = exportedIds(text.value);
  std::vector<installable> all = installableTable();
  for (auto& row : all) row.installed = ids.count(base::lower(row.id)) > 0;
  return {std::move(all), {}};
}

base::Error installApp(const std::string& id, bool upgrade) {
  const installable* app = findInstallable(id);
  if (!app) return base::Error("unknown app");
  auto winget = wingetPath();
  if (winget.error) return winget.error;
  std::lock_guard<std::mutex> hold(installLock);
  auto run = sys::runTool(
      winget.value,
      {upgrade ? "upgrade" : "install", "--id", app->id, "-e", "--silent",
       "--accept-package-agreements", "--accept-source-agreements", "--disable-interactivity"},
      sys::Output::combined, sys::kLongDeadline);
  if (!run.error) {
    core::logActivity(upgrade ? "Updated app" : "Installed app", app->name);
    return {};
  }
  return installFailure(run.value, upgrade);
}

}  // namespace maint
