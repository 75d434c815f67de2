#include "tweaks/windowed_opt.h"

#include <optional>
#include <vector>

#include "base/text.h"
#include "tweaks/system_names.h"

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

// The text with every entry of ours replaced by `mine` in place, or `mine` appended.
std::string withEntry(std::string_view text, const std::string& mine) {
  std::vector<std::string> parts = entries(text);
  bool found = false;
  for (std::string& part : parts) {
    if (!isOurs(part)) continue;
    part = mine;
    found = true;
  }
  if (!found) parts.push_back(mine);
  return joined(parts);
}

// Stores the merged text in the value's own type (text when it is gone); a text with nothing
// left deletes the value, unless `keepEmpty` and the value is there. Only into an existing key.
base::Error store(const SavedValue& current, const std::string& text, bool keepEmpty) {
  SavedValue merged = current;
  merged.Type = current.Existed ? current.Type : kRegSz;
  merged.SZ = text;
  merged.Existed = !text.empty() || (keepEmpty && current.Existed);
  return restoreValue(merged);
}

// The value as it stands now; `mergeable` false when it exists as something other than text,
// which holds no entry of ours and is left alone.
base::Result<SavedValue> readNow(bool& mergeable) {
  auto read = readSaved("HKCU", kDirectXPrefsPath, kDirectXGlobalSettings);
  mergeable = !read.error && (!read.value.Existed || isText(read.value));
  return read;
}

}  // namespace

std::string withWindowedOpt(std::string_view text) {
  return withEntry(text, std::string(kEntry) + "=1");
}

std::string withoutWindowedOpt(std::string_view text) {
  std::vector<std::string> kept;
  for (std::string& part : entries(text))
    if (!isOurs(part)) kept.push_back(std::move(part));
  return joined(kept);
}

base::Error removeWindowedOpt() {
  bool mergeable = false;
  auto now = readNow(mergeable);
  if (!mergeable) return now.error;
  return store(now.value, withoutWindowedOpt(now.value.SZ), false);
}

base::Error restoreWindowedOpt(const SavedValue& before) {
  bool mergeable = false;
  auto now = readNow(mergeable);
  if (!mergeable) return now.error;
  // Untouched since the tweak wrote it: the saved value goes back exactly as it was.
  const std::string beforeText = textOf(before);
  if (now.value.Existed && now.value.SZ == withWindowedOpt(beforeText)) return restoreValue(before);
  std::optional<std::string> earlier;
  if (before.Existed && isText(before))
    for (const std::string& part : entries(before.SZ))
      if (isOurs(part)) earlier = part;
  const std::string text =
      earlier ? withEntry(now.value.SZ, *earlier) : withoutWindowedOpt(now.value.SZ);
  return store(now.value, text, before.Existed);
}

}  // namespace tweaks
