#include "bundle/setup_file.h"

#include <set>

#include "base/clock.h"
#include "base/files.h"
#include "base/text.h"
#include "core/activity.h"
#include "core/program.h"
#include "tweaks/tweak_list.h"
#include "tweaks/view.h"

namespace bundle {

namespace {

constexpr const char* kApp = "Tessarune";
constexpr const char* kNotOurs = "that isn't a Tessarune setup file";
// A setup file is a few kilobytes: one id for each tweak of the catalogue at most.
constexpr uint64_t kMaxSetupBytes = 1024 * 1024;
constexpr const char* kTooBig = "that file is too large to be a Tessarune setup file";

}  // namespace

setupFile currentSetup() {
  setupFile file{kApp, core::kVersion, base::nowRfc3339(), {}};
  for (const tweaks::tweakView& v : tweaks::toViews(tweaks::tweakList()))
    if (v.available && v.on) file.tweaks.push_back(v.id);
  return file;
}

base::Result<std::vector<std::string>> setupTweaks(const std::string& text) {
  base::Result<setupIds> ids = setupIdsOf(text);
  return {std::move(ids.value.known), ids.error};
}

base::Result<setupIds> setupIdsOf(const std::string& text) {
  base::Result<base::Json> doc = base::decode(text);
  if (!doc.ok() || !doc.value.is_object()) return {{}, base::Error(kNotOurs)};
  const base::Json& file = doc.value;
  const auto app = file.find("app");
  if (app == file.end() || !app->is_string() || app->get<std::string>() != kApp)
    return {{}, base::Error(kNotOurs)};
  setupIds ids;
  const auto listed = file.find("tweaks");
  if (listed == file.end() || listed->is_null()) return {ids, {}};
  if (!listed->is_array()) return {{}, base::Error(kNotOurs)};
  // Each id once, where it first stands: a tweak is offered and applied once.
  std::set<std::string> seen;
  for (const base::Json& id : *listed) {
    if (!id.is_string() || !seen.insert(id.get<std::string>()).second) continue;
    (tweaks::findTweak(id.get<std::string>()) ? ids.known : ids.unknown)
        .push_back(id.get<std::string>());
  }
  return {ids, {}};
}

base::Result<setupIds> readSetupIds(const std::string& path) {
  base::Result<std::string> text = base::readFileUpTo(path, kMaxSetupBytes, base::Error(kTooBig));
  if (!text.ok()) return {{}, text.error};
  return setupIdsOf(text.value);
}

base::Result<std::vector<std::string>> readSetupFile(const std::string& path) {
  base::Result<std::string> text = base::readFileUpTo(path, kMaxSetupBytes, base::Error(kTooBig));
  if (!text.ok()) return {{}, text.error};
  return setupTweaks(text.value);
}

base::Result<std::string> exportSetup(const sys::FileDialog& dialog) {
  const sys::dialogAnswer chosen =
      dialog(true, "Save your Tessarune setup", "Tessarune setup (*.tessarune)|*.tessarune",
             "tessarune", "My Tessarune setup.tessarune");
  if (!chosen.ok || chosen.path.empty()) return {"", {}};
  const setupFile file = currentSetup();
  if (base::Error e = base::writeFileAtomic(chosen.path, base::encodeFile(base::Json(file))))
    return {"", e};
  core::logActivity("Saved setup", base::strf("%zu tweaks to %s", file.tweaks.size(),
                                              base::baseName(chosen.path).c_str()));
  return {chosen.path, {}};
}

base::Result<importPreview> importSetup(const sys::FileDialog& dialog) {
  const sys::dialogAnswer chosen =
      dialog(false, "Load a Tessarune setup",
             "Tessarune setup (*.tessarune)|*.tessarune|All files|*.*", "tessarune", "");
  if (!chosen.ok || chosen.path.empty()) return {importPreview{}, {}};
  base::Result<std::vector<std::string>> ids = readSetupFile(chosen.path);
  if (ids.error) return {importPreview{}, ids.error};
  return {importPreview{chosen.path, ids.value}, {}};
}

}  // namespace bundle
