#include "maint/apps_rules.h"

#include "base/json.h"
#include "base/text.h"
#include "system/tools.h"

namespace maint {

const char* const kListAppxScript =
    "(Get-AppxPackage -AllUsers | Select-Object -ExpandProperty Name) -join \"`n\"";

std::string psQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::string removalScript(std::string_view package) {
  const std::string quoted = psQuote(package);
  return "$ErrorActionPreference='Stop'; Get-AppxPackage -AllUsers -Name " + quoted +
         " | Remove-AppxPackage -AllUsers; " +
         "Get-AppxProvisionedPackage -Online | Where-Object DisplayName -eq " + quoted +
         " | Remove-AppxProvisionedPackage -Online | Out-Null";
}

std::set<std::string> listedNames(std::string_view output) {
  std::set<std::string> names;
  for (const auto& line : base::split(output, '\n')) {
    const std::string_view name = base::trim(line);
    if (!name.empty()) names.insert(base::lower(name));
  }
  return names;
}

std::set<std::string> exportedIds(std::string_view text) {
  std::set<std::string> ids;
  auto decoded = base::decode(text);
  if (decoded.error || !decoded.value.is_object()) return ids;
  const auto sources = decoded.value.find("Sources");
  if (sources == decoded.value.end() || !sources->is_array()) return ids;
  for (const auto& source : *sources) {
    if (!source.is_object()) continue;
    const auto packages = source.find("Packages");
    if (packages == source.end() || !packages->is_array()) continue;
    for (const auto& package : *packages) {
      if (!package.is_object()) continue;
      const auto id = package.find("PackageIdentifier");
      if (id != package.end() && id->is_string()) ids.insert(base::lower(id->get<std::string>()));
    }
  }
  return ids;
}

base::Error installFailure(std::string_view output, bool upgrade) {
  const std::string text = base::lower(output);
  const auto has = [&](const char* words) { return text.find(words) != std::string::npos; };
  if (upgrade && (has("no available upgrade") || has("no newer package")))
    return base::Error("already up to date");
  if (has("already installed")) return {};
  const std::string_view trimmed = base::trim(output);
  const size_t at = trimmed.find_last_of('\n');
  return base::Error(
      sys::firstLine(at == std::string_view::npos ? trimmed : trimmed.substr(at + 1)));
}

}  // namespace maint
