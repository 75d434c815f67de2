#include "tweaks/windowed_opt.h"

#include <vector>

#include "base/text.h"
#include "tweaks/registry.h"

namespace tweaks {

namespace {

constexpr std::string_view kEntry = "SwapEffectUpgradeEnable";

std::vector<std::string> entries(std::string_view text) {
  std::vector<std::string> out;
  for (const std::string& piece : base::split(text, ';')) {
    std::string_view t = base::trim(piece);
    if (!t.empty()) out.emplace_back(t);
  }
  return out;
}

bool isOurs(const std::string& entry) {
  return base::equalFold(std::string_view(entry).substr(0, entry.find('=')), kEntry);
}

std::string joined(const std::vector<std::string>& parts) {
  return parts.empty() ? std::string() : base::join(parts, ";") + ";";
}

}  // namespace

std::string withWindowedOpt(std::string_view text) {
  std::vector<std::string> parts = entries(text);
  bool found = false;
  for (std::string& part : parts) {
    if (!isOurs(part)) continue;
    part = std::string(kEntry) + "=1";
    found = true;
  }
  if (!found) parts.push_back(std::string(kEntry) + "=1");
  return joined(parts);
}

std::string withoutWindowedOpt(std::string_view text) {
  std::vector<std::string> kept;
  for (std::string& part : entries(text))
    if (!isOurs(part)) kept.push_back(std::move(part));
  return joined(kept);
}

base::Error removeWindowedOpt() {
  SavedValue current = readValue("HKCU", kDirectXPrefsPath, kDirectXGlobalSettings);
  const std::string rest = withoutWindowedOpt(current.SZ);
  if (!rest.empty())
    return writeChange(sz("HKCU", kDirectXPrefsPath, kDirectXGlobalSettings, rest));
  current.Existed = false;
  return restoreValue(current);
}

}  // namespace tweaks
