// One switchable change and its operations. A tweak is registry-backed (Changes, maybe an
// After hook) or function-backed (ApplyFn, UndoFn and StatusFn); every tweak is one of the two.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "tweaks/system_names.h"

namespace tweaks {

using ChangesFn = std::function<std::vector<RegChange>()>;
using ApplyFunc = std::function<base::Error()>;
using UndoFunc = std::function<base::Error(const std::optional<TweakBackup>&)>;
// What a status question answered: on or off, or why it cannot tell (a tool that failed or
// answered nothing usable). A tweak that cannot tell is neither on nor off.
struct TweakStatus {
  bool on = false;
  base::Error error;

  TweakStatus(bool isOn = false) : on(isOn) {}  // NOLINT: a plain answer converts
  TweakStatus(base::Error cannotTell) : error(std::move(cannotTell)) {}  // NOLINT
};
using StatusFunc = std::function<TweakStatus()>;

struct Tweak {
  std::string ID;
  std::string Name;
  std::string Desc;
  int Cat = 0;
  bool Recommended = false;
  std::string Note;
  ChangesFn Changes;            // evaluated afresh on every use
  std::function<void()> After;  // run after values were written or restored
  ApplyFunc ApplyFn;
  UndoFunc UndoFn;
  StatusFunc StatusFn;

  // Switches on, saving each value's earlier state once, before the first change.
  base::Error Apply() const;
  // Switches off: the saved state back, or Windows' defaults when nothing was saved.
  base::Error Undo() const;
  // The live state: the status function's answer, or whether every current change is set.
  TweakStatus Status() const;
  bool IsOn() const;  // on, and known to be
  bool Available() const;
  bool needsAdmin() const;
  base::Error resetToDefaults() const;

 private:
  std::vector<RegChange> currentChanges() const;
  base::Error restoreSaved(const SavedValue& saved) const;
};

}  // namespace tweaks
