// Placeholder behaviours for the function-backed tweaks until their implementations land in
// this file: each refuses to switch and reads as off, so nothing on the PC changes.
#include "tweaks/function_tweaks.h"

namespace tweaks {

FunctionBehaviours functionBehaviours(const std::string&) {
  FunctionBehaviours b;
  b.apply = [] { return base::Error("this tweak isn't ready yet"); };
  b.undo = [](const std::optional<TweakBackup>&) {
    return base::Error("this tweak isn't ready yet");
  };
  b.status = [] { return false; };
  return b;
}

}  // namespace tweaks
