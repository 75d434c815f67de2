// Listing and removing the preinstalled Store apps through Windows PowerShell.
#include "base/text.h"
#include "core/activity.h"
#include "maint/apps.h"
#include "maint/apps_rules.h"
#include "system/tools.h"

namespace maint {

base::Result<std::vector<bloatApp>> listBloat() {
  auto run = sys::ps(kListAppxScript);
  if (run.error)
    return base::fail<std::vector<bloatApp>>(
        base::strf("couldn't list apps: %s", sys::firstLine(run.value).c_str()));
  const std::set<std::string> present = listedNames(run.value);
  std::vector<bloatApp> apps;
  for (const auto& app : bloatTable()) {
    if (!present.count(base::lower(app.package))) continue;
    apps.push_back(app);
    apps.back().installed = true;
  }
  return {std::move(apps), {}};
}

base::Error removeAppx(const std::string& package) {
  auto run = sys::ps(removalScript(package), sys::kLongDeadline);
  if (run.error) return base::Error(sys::firstLine(run.value));
  return {};
}

std::vector<base::result> removeBloat(const std::vector<std::string>& packages) {
  std::vector<base::result> results;
  for (const auto& package : packages) {
    const bloatApp* app = nullptr;
    for (const auto& row : bloatTable())
      if (row.package == package) app = &row;
    if (!app) continue;
    const base::Error error = removeAppx(app->package);
    results.push_back(base::resultOf(app->name, error));
    if (!error) core::logActivity("Removed app", app->name);
  }
  return results;
}

}  // namespace maint
