#include "bundle/revert.h"

#include "base/text.h"
#include "boost/timer.h"
#include "core/activity.h"
#include "games/revert_parts.h"
#include "net/dns.h"
#include "system/account.h"
#include "system/backups.h"
#include "system/shared_values.h"
#include "tweaks/revert_part.h"

namespace bundle {

namespace {

void nothingToPreview(base::revertPreview&) {}

// A failed save is not reported: every part after it still runs.
void saveStore(std::vector<base::result>&) {
  sys::saveBackups();
}

// The fixed order in which everything goes back.
std::vector<base::revertPart> revertOrder() {
  return {
      tweaks::tweaksRevertPart(),    games::optionsRevertPart(),
      {nothingToPreview, saveStore},  // what the two parts above changed in the store
      net::dnsRevertPart(),          games::filesRevertPart(),
      games::nvidiaRevertPart(),     boost::timerRevertPart(),
  };
}

}  // namespace

base::revertPreview previewRevert() {
  base::revertPreview p;
  for (const base::revertPart& part : revertOrder()) part.preview(p);
  p.total = p.tweaks + p.gameOptions + p.unsaved + p.potato + (p.dns ? 1 : 0) +
            (p.fortnite ? 1 : 0) + (p.timer ? 1 : 0) + (p.nvidia ? 1 : 0);
  for (const auto& [sid, records] : sys::otherAccountRecords()) {
    p.others += records;
    p.otherAccounts.push_back(sys::accountNameOrGone(sid));
  }
  return p;
}

std::vector<base::result> revertEverything() {
  std::vector<base::result> rows;
  // Records of one value made at different times all go back to the first one's state.
  const sys::BackupMap before = sys::backupsSnapshot();
  sys::BackupMap settled = before;
  sys::settleSharedValues(settled);
  if (settled != before) sys::changeBackups([&](sys::BackupMap& store) { store = settled; });
  for (const base::revertPart& part : revertOrder()) part.putBack(rows);
  int ok = 0;
  for (const base::result& r : rows) ok += r.ok ? 1 : 0;
  core::logActivity("Reverted everything",
                    base::strf("%d of %zu changes restored", ok, rows.size()));
  return rows;
}

}  // namespace bundle
