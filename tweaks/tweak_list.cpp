#include "tweaks/tweak_list.h"

#include "tweaks/catalogue.h"

namespace tweaks {

namespace {
std::vector<Tweak>& list() {
  static std::vector<Tweak> tweaks = buildCatalogue();
  return tweaks;
}
}  // namespace

const std::vector<Tweak>& tweakList() {
  return list();
}

const Tweak* findTweak(const std::string& id) {
  for (const Tweak& t : list())
    if (t.ID == id) return &t;
  return nullptr;
}

void setTweakList(std::vector<Tweak> tweaks) {
  list() = std::move(tweaks);
}

}  // namespace tweaks
