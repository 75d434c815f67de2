#include "tweaks/revert_part.h"

#include "tweaks/tweak_list.h"
#include "tweaks/view.h"

namespace tweaks {

namespace {

constexpr const char* kStillOn =
    "still on: Windows or another program keeps this setting. Restart and revert again";

// On, of our doing, and switchable here: what a reset to Windows' defaults is for.
bool onByUs(const Tweak& t) {
  return t.Available() && !stockOn(t.ID) && t.IsOn();
}

std::string defaultRow(const Tweak& t) {
  return t.Name + " (reset to Windows default)";
}

void previewTweaks(base::revertPreview& p) {
  // The same status questions as the tweak list, asked at the same time.
  for (const tweakView& v : toViews(tweakList())) {
    if (v.backed) {
      ++p.tweaks;
    } else if (v.available && v.on && !stockOn(v.id)) {
      ++p.unsaved;
    }
  }
}

void revertTweaks(std::vector<base::result>& rows) {
  for (const Tweak& t : tweakList()) {
    if (hasBackup(t.ID)) {
      rows.push_back(base::resultOf(t.Name, t.Undo()));
    } else if (onByUs(t)) {
      rows.push_back(base::resultOf(defaultRow(t), t.Undo()));
    }
  }
  // Only tweaks without a saved state: one whose restore failed above keeps its backup, the
  // only record of the user's own values, and its row already tells why it is still on.
  for (const Tweak& t : tweakList()) {
    if (hasBackup(t.ID) || !onByUs(t)) continue;
    base::Error e = t.Undo();
    if (!e && t.IsOn()) e = base::Error(kStillOn);
    rows.push_back(base::resultOf(defaultRow(t), e));
  }
}

}  // namespace

bool stockOn(const std::string& id) {
  return id == "gamemode" || id == "pointerspeed" || id == "boostmode";
}

base::revertPart tweaksRevertPart() {
  return {previewTweaks, revertTweaks};
}

}  // namespace tweaks
