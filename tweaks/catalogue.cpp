#include "tweaks/catalogue.h"

namespace tweaks {

std::vector<Tweak> buildCatalogue() {
  return {};
}

}  // namespace tweaks
