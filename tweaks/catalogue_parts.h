// What the catalogue's table files share: a tweak's texts and the ways its changes are made.
// Each category file lists its tweaks; catalogue.cpp puts them in the catalogue's order.
#pragma once

#include <string>
#include <vector>

#include "tweaks/tweak.h"

namespace tweaks {

inline constexpr bool kRec = true;
inline constexpr const char* HKCU = "HKCU";
inline constexpr const char* HKLM = "HKLM";

// Registry paths several tables use.
inline constexpr const char* kAdvanced =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
inline constexpr const char* kContentDelivery =
    "Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager";
inline constexpr const char* kSystemProfile =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Multimedia\\SystemProfile";

struct TweakText {
  std::string id;
  std::string name;
  int cat = 0;
  bool recommended = false;
  std::string note;
  std::string desc;
};

Tweak fixedTweak(const TweakText& text, std::vector<RegChange> changes);
Tweak sealedTweak(const TweakText& text);
Tweak computedTweak(const TweakText& text, ChangesFn changes);
Tweak adapterTweak(const TweakText& text, std::vector<std::string> properties);
Tweak functionTweak(const TweakText& text);

// The tweaks of each category, in their catalogue order within the category.
std::vector<Tweak> performanceTweaks();
std::vector<Tweak> gamingTweaks();
std::vector<Tweak> networkTweaks();
std::vector<Tweak> privacyTweaks();
std::vector<Tweak> serviceTweaks();
std::vector<Tweak> interfaceTweaks();

// The ids of the catalogue, in order.
const std::vector<std::string>& catalogueOrder();

}  // namespace tweaks
