// Naming tweaks changed back outside the program: once when first found, again only after they
// were on in between, and not again after a restart when the log already names them.
#include "tweaks/changed_back.h"

#include <gtest/gtest.h>

namespace tweaks {
namespace {

tweakView view(const std::string& id, bool on, bool backed, bool available = true) {
  tweakView v;
  v.id = id;
  v.name = "Tweak " + id;
  v.on = on;
  v.backed = backed;
  v.available = available;
  return v;
}

TEST(ChangedBack, OnlyAnAvailableBackedTweakThatIsOffCounts) {
  EXPECT_TRUE(changedBack(view("a", false, true)));
  EXPECT_FALSE(changedBack(view("a", true, true)));
  EXPECT_FALSE(changedBack(view("a", false, false)));
  EXPECT_FALSE(changedBack(view("a", false, true, false)));
}

TEST(ChangedBack, NamesEachOnceUntilItIsOnAgain) {
  std::map<std::string, bool> seen;
  const std::vector<core::activity> none;
  using Names = std::vector<std::string>;
  EXPECT_EQ(changedBackNews({view("a", false, true), view("b", true, true)}, seen, none),
            Names{"Tweak a"});
  EXPECT_EQ(changedBackNews({view("a", false, true), view("b", true, true)}, seen, none), Names{});
  // Applied again, then turned back again: named a second time.
  EXPECT_EQ(changedBackNews({view("a", true, true)}, seen, none), Names{});
  EXPECT_EQ(changedBackNews({view("a", false, true), view("b", false, true)}, seen, none),
            (Names{"Tweak a", "Tweak b"}));
}

TEST(ChangedBack, AfterARestartTheNewestLogEntryDecides) {
  using Names = std::vector<std::string>;
  struct Case {
    std::vector<core::activity> recent;  // newest first
    Names named;
  };
  const Case cases[] = {
      {{{"t2", kChangedBack, "Tweak a"}, {"t1", "Turned on", "Tweak a"}}, {}},
      {{{"t2", "Turned on", "Tweak a"}, {"t1", kChangedBack, "Tweak a"}}, {"Tweak a"}},
      {{{"t1", kChangedBack, "Tweak b"}}, {"Tweak a"}},
      {{}, {"Tweak a"}},
  };
  for (const Case& c : cases) {
    std::map<std::string, bool> seen;
    EXPECT_EQ(changedBackNews({view("a", false, true)}, seen, c.recent), c.named);
  }
}

}  // namespace
}  // namespace tweaks
