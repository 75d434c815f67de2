// What the page receives for one tweak.
#pragma once

#include <string>

#include "base/json.h"
#include "tweaks/tweak.h"

namespace tweaks {

struct tweakView {
  std::string id;
  std::string name;
  std::string desc;
  std::string note;
  int cat = 0;
  bool recommended = false;
  bool on = false;
  bool backed = false;
  bool available = false;
  bool advanced = false;
  bool needsAdmin = false;
};
TESSARUNE_RECORD(tweakView, id, name, desc, note, cat, recommended, on, backed, available, advanced,
                 needsAdmin)

tweakView toView(const Tweak& tweak);

}  // namespace tweaks
