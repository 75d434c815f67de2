#include "boost/memory_rules.h"

#include <algorithm>

#include "base/text.h"

namespace boost {

const std::vector<std::string>& trimSpared() {
  static const std::vector<std::string> prefixes = {
      "fortniteclient", "fortnitelauncher", "easyanticheat", "beservice",
      "battleye",       "vgc.exe",          "vanguard",      "faceit",
      "riot",           "valorant",         "cs2.exe",       "r5apex",
      "cod.exe",        "dwm.exe",          "audiodg.exe",   "csrss.exe",
      "lsass.exe",      "wininit.exe",      "winlogon.exe",  "services.exe",
      "smss.exe",       "system",           "registry",      "memory compression",
  };
  return prefixes;
}

bool isTrimSpared(std::string_view name) {
  const std::string n = base::lower(name);
  return std::any_of(trimSpared().begin(), trimSpared().end(),
                     [&](const std::string& prefix) { return n.starts_with(prefix); });
}

std::pair<uint64_t, uint64_t> pageBytes(const systemMemoryListInfo& info) {
  uint64_t standby = 0;
  for (uint64_t pages : info.PageCountByPriority) standby += pages;
  return {(info.ZeroPageCount + info.FreePageCount) << 12, standby << 12};
}

memReport composeMemReport(const memReadings& seen) {
  auto used = [](std::pair<uint64_t, uint64_t> m) {
    return m.first > m.second ? m.first - m.second : 0;
  };
  memReport r;
  r.total = seen.before.first;
  r.usedBefore = used(seen.before);
  if (seen.listsBefore) {
    std::tie(r.freeBefore, r.standbyBefore) = pageBytes(*seen.listsBefore);
    if (seen.listsAfter) r.freeAfter = pageBytes(*seen.listsAfter).first;
  }
  r.trimmed = seen.trimmed;
  r.purged = seen.purgeStatus == 0;
  if (!r.purged) r.note = kPurgeRefusedNote;
  r.usedAfter = used(seen.after);
  return r;
}

}  // namespace boost
