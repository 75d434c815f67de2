#include "tweaks/actions.h"

#include <algorithm>
#include <map>

#include "core/activity.h"
#include "base/result.h"
#include "tweaks/changed_back.h"
#include "tweaks/restore_point.h"
#include "tweaks/tweak_list.h"
#include "tweaks/view.h"

namespace tweaks {

namespace {

// Per tweak id, whether it was changed back outside the program at the last look. Only the
// "tweaks" action uses it, and it runs under the action lock.
std::map<std::string, bool> changedBackSeen;

void logChangedBack(const std::vector<tweakView>& views) {
  const bool unseen = std::any_of(views.begin(), views.end(), [](const tweakView& v) {
    return changedBack(v) && !changedBackSeen.count(v.id);
  });
  const std::vector<core::activity> recent =
      unseen ? core::readActivity() : std::vector<core::activity>{};
  for (const std::string& name : changedBackNews(views, changedBackSeen, recent))
    core::logActivity(kChangedBack, name);
}

}  // namespace

base::Reply actionTweaks(const base::RawArgs&) {
  std::vector<tweakView> views = toViews(tweakList());
  logChangedBack(views);
  return base::replyWith(views);
}

base::Reply actionSetTweak(const base::RawArgs& raw) {
  std::string id;
  bool on = false;
  if (base::Error e = base::args(raw, id, on)) return base::replyError(e);
  const Tweak* tweak = findTweak(id);
  if (!tweak) return base::replyError(base::Error("unknown tweak"));
  base::Error err = on ? tweak->Apply() : tweak->Undo();
  if (!err) core::logActivity(on ? "Turned on" : "Turned off", tweak->Name);
  return base::replyWith(toView(*tweak), err);
}

base::Reply actionApplyMany(const base::RawArgs& raw) {
  std::vector<std::string> ids;
  if (base::Error e = base::args(raw, ids)) return base::replyError(e);
  std::vector<base::result> results;
  for (const std::string& id : ids) {
    const Tweak* tweak = findTweak(id);
    if (!tweak || !tweak->Available() || tweak->IsOn()) continue;
    results.push_back(base::resultOf(tweak->Name, tweak->Apply()));
  }
  return base::replyWith(results);
}

base::Reply actionUndoMany(const base::RawArgs& raw) {
  std::vector<std::string> ids;
  if (base::Error e = base::args(raw, ids)) return base::replyError(e);
  std::vector<base::result> results;
  for (const Tweak& tweak : tweakList()) {
    if (!hasBackup(tweak.ID)) continue;
    if (!ids.empty() && std::find(ids.begin(), ids.end(), tweak.ID) == ids.end()) continue;
    results.push_back(base::resultOf(tweak.Name, tweak.Undo()));
  }
  return base::replyWith(results);
}

base::Reply actionRestorePoint(const base::RawArgs&) {
  return base::replyError(createRestorePoint());
}

}  // namespace tweaks
