// The presets as this catalogue makes them, and how each list is put together.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tweaks/catalogue.h"
#include "bundle/presets.h"

using namespace tweaks;
using namespace bundle;

namespace {

using Ids = std::vector<std::string>;

Tweak tweak(const std::string& id, int cat, bool recommended, const std::string& note = "") {
  Tweak t;
  t.ID = id;
  t.Cat = cat;
  t.Recommended = recommended;
  t.Note = note;
  return t;
}

Ids tail(const Ids& ids, size_t from) {
  return Ids(ids.begin() + static_cast<long>(from), ids.end());
}

}  // namespace

TEST(Presets, ComeInTheirOrderAndNameOnlyTweaksOfTheCatalogue) {
  const std::vector<Tweak> catalogue = buildCatalogue();
  std::set<std::string> known;
  for (const Tweak& t : catalogue) known.insert(t.ID);
  const std::vector<preset> list = presetsOf(catalogue);
  Ids ids, names;
  for (const preset& p : list) {
    ids.push_back(p.id);
    names.push_back(p.name);
    std::set<std::string> once;
    for (const std::string& id : p.tweaks) {
      EXPECT_TRUE(known.count(id)) << p.id << " names " << id;
      EXPECT_TRUE(once.insert(id).second) << p.id << " holds " << id << " twice";
    }
  }
  EXPECT_EQ(ids,
            (Ids{"essentials", "recommended", "gaming", "maxfps", "laptop", "privacy", "clean"}));
  EXPECT_EQ(names, (Ids{"Essentials", "Recommended", "Gaming", "Max FPS", "Laptop", "Privacy",
                        "Clean desktop"}));
  EXPECT_EQ(list[0].tweaks.size(), 20u);
  EXPECT_EQ(list[0].tweaks.front(), "menudelay");
  EXPECT_EQ(list[6].tweaks, (Ids{"darkmode", "classicmenu", "endtask", "thispc", "searchbox",
                                 "taskview", "snapflyout", "widgets", "copilot", "ads",
                                 "settingsads", "tipsnotif", "searchhl", "lockscreen", "fileext"}));
  EXPECT_EQ(list[1].desc,
            "The same set the Optimize button applies. Faster, quieter Windows for everyday use "
            "and gaming.");
}

// A small catalogue shows how the computed lists are built: catalogue order, the fixed lists
// after, and every id once at its first place.
TEST(Presets, ComputedListsKeepCatalogueOrderAndEachIdOnce) {
  const std::vector<Tweak> catalogue = {
      tweak("powerplan", 0, true), tweak("hags", 1, true),
      tweak("quiet0", 0, false),   tweak("noisy0", 0, false, "careful"),
      tweak("priv", 3, false),     tweak("usbsuspend", 1, true),
      tweak("svc_x", 4, false),    tweak("ui", 2, false),
      tweak("nicirq", 1, false)};
  const std::vector<preset> list = presetsOf(catalogue);
  const Ids recommended = {"powerplan", "hags", "usbsuspend"};
  EXPECT_EQ(list[1].tweaks, recommended);
  // Gaming: the recommended ones, then its fixed list without those already in.
  ASSERT_EQ(list[2].tweaks.size(), 3u + 19u - 2u);
  EXPECT_EQ(Ids(list[2].tweaks.begin(), list[2].tweaks.begin() + 4),
            (Ids{"powerplan", "hags", "usbsuspend", "boostmode"}));
  // Max FPS: Gaming, its fixed list (nicirq once), then the quiet tweaks of categories 0, 1, 4.
  const Ids& maxfps = list[3].tweaks;
  EXPECT_EQ(Ids(maxfps.begin(), maxfps.begin() + 20), list[2].tweaks);
  EXPECT_EQ(std::count(maxfps.begin(), maxfps.end(), "nicirq"), 1);
  EXPECT_EQ(tail(maxfps, maxfps.size() - 2), (Ids{"quiet0", "svc_x"}));
  EXPECT_EQ(std::count(maxfps.begin(), maxfps.end(), "noisy0"), 0);
  EXPECT_EQ(list[4].tweaks, (Ids{"hags", "bgapps", "copilot", "fastboot"}));
  EXPECT_EQ(list[5].tweaks, (Ids{"priv", "deliveryopt", "llmnr", "svc_wap", "svc_wer",
                                 "svc_remotereg", "svc_nvtel", "svc_inventory", "svc_wap2"}));
}
