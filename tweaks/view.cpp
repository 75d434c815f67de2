#include "tweaks/view.h"

#include <future>

#include "core/program.h"
#include "tweaks/defaults.h"
#include "tweaks/function_probe.h"
#include "tweaks/release.h"

namespace tweaks {

namespace {

// Every value of the tweak holds what a fresh Windows has there, or the tweak's own value.
bool holdsWindowsDefaults(const Tweak& tweak) {
  if (!tweak.Changes) return false;
  const std::vector<RegChange> changes = tweak.Changes();
  if (changes.empty()) return false;
  for (const RegChange& change : changes) {
    if (changeIsSet(change)) continue;
    const defVal def = windowsDefault(change);
    if (def.kind == "delete") {
      if (readValue(change.Root, change.Path, change.Name).Existed) return false;
      continue;
    }
    RegChange asDefault = change;
    asDefault.Kind = def.kind;
    asDefault.DW = def.dw;
    asDefault.SZ = def.sz;
    if (!changeIsSet(asDefault)) return false;
  }
  return true;
}

void addScope(tweakView& v, const Tweak& tweak, const windowsRelease& release) {
  const tweakScope* scope = scopeOf(tweak.ID);
  if (!scope) return;
  scopeNote note = scopeOn(*scope, release);
  if (note.noEffect.empty() && scope->defaults && holdsWindowsDefaults(tweak))
    note.noEffect = kWindowsDefault;
  v.noEffect = std::move(note.noEffect);
  v.limits = std::move(note.limits);
  v.source = scope->source;
  v.sourceUrl = scope->sourceUrl;
}

}  // namespace

tweakView toView(const Tweak& tweak) {
  return toView(tweak, currentRelease());
}

tweakView toView(const Tweak& tweak, const windowsRelease& release) {
  tweakView v;
  v.id = tweak.ID;
  v.name = tweak.Name;
  v.desc = tweak.Desc;
  v.note = tweak.Note;
  v.cat = tweak.Cat;
  v.recommended = tweak.Recommended;
  const TweakStatus status = tweak.Status();
  v.on = status.on && !status.error;
  v.backed = hasBackup(tweak.ID);
  v.available = !status.error && tweak.Available();
  v.advanced = !tweak.Note.empty() && !tweak.Recommended;
  v.needsAdmin = !core::elevated() && tweak.needsAdmin();
  addScope(v, tweak, release);
  return v;
}

std::vector<tweakView> toViews(const std::vector<Tweak>& tweaks) {
  ProbeRound round;
  const windowsRelease release = currentRelease();
  std::vector<tweakView> views(tweaks.size());
  std::vector<std::future<void>> asking;
  for (size_t i = 0; i < tweaks.size(); ++i) {
    if (!tweaks[i].StatusFn) continue;
    asking.push_back(std::async(std::launch::async, [&round, &views, &tweaks, &release, i] {
      ProbeRound::Member member(round);
      views[i] = toView(tweaks[i], release);
    }));
  }
  for (size_t i = 0; i < tweaks.size(); ++i)
    if (!tweaks[i].StatusFn) views[i] = toView(tweaks[i], release);
  for (auto& a : asking) a.get();
  return views;
}

}  // namespace tweaks
