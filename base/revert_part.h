// Putting back everything the program has changed, feature by feature: each feature that keeps
// something to put back offers its share as one revertPart, and one ordered table above the
// features runs them, in a fixed order.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace base {

// What putting everything back would do now, as the page shows it before asking.
struct revertPreview {
  int tweaks = 0;       // tweaks with a saved backup
  int gameOptions = 0;  // per-game option backups
  bool dns = false;
  bool fortnite = false;
  bool fortniteRunning = false;
  bool timer = false;
  bool nvidia = false;
  int potato = 0;   // low-spec backups present, 0 to 2
  int unsaved = 0;  // tweaks on without a saved backup
  int total = 0;
  // Changes of other accounts' own settings, kept for them: they go back when that account
  // reverts everything. Not part of the total.
  int others = 0;
  std::vector<std::string> otherAccounts;  // whose, by name
};
TESSARUNE_RECORD(revertPreview, tweaks, gameOptions, dns, fortnite, fortniteRunning, timer, nvidia,
                 potato, unsaved, total, others, otherAccounts)

struct revertPart {
  // What is pending now, written to this part's own fields of the preview.
  void (*preview)(revertPreview& p);
  // Puts it back: one row per item, a failure a row with ok false; the parts after it still run.
  void (*putBack)(std::vector<result>& rows);
};

}  // namespace base
