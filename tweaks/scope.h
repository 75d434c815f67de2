// Where a tweak's values are documented to act: the Windows editions and builds, and what
// the row says on a PC outside them. Pure rules, free of Windows calls.
#pragma once

#include <string>
#include <vector>

namespace tweaks {

enum class edition { unknown, home, pro, enterprise, education };

// The edition and build of the running Windows; unknown and 0 when they could not be read.
struct windowsRelease {
  edition ed = edition::unknown;
  unsigned build = 0;
};

// The edition from the EditionID value ("Core", "Professional" …), or, when that is empty,
// from the ProductName text ("Windows 10 Home"). Variants the rules do not name (server,
// IoT, Pro Education …) are unknown.
edition editionFrom(const std::string& editionId, const std::string& productName);

// "Windows 11 Home", "Windows 10 Pro"; empty when the edition or the build is unknown.
std::string releaseName(const windowsRelease& release);

// Builds the rules refer to: the first Windows 11 release, and 24H2.
inline constexpr unsigned kWindows11 = 22000;
inline constexpr unsigned kWindows11_24H2 = 26100;

struct tweakScope {
  std::vector<edition> editions;  // where the values act; empty: on every edition
  unsigned minBuild = 0;          // the first build they act on; 0: on every build
  // When set, outside `editions` this part still acts, so the tweak keeps its place in the
  // bulk paths and the row says what is left of it.
  std::string partOutside;
  std::string limits;     // a limit that holds on every PC
  bool defaults = false;  // the values are Windows' own defaults
  std::string source;     // the documented name of the setting, when one was found
  std::string sourceUrl;  // where that documentation is
};

// What the row says about the tweak on this release.
struct scopeNote {
  std::string noEffect;  // why the values do nothing here; the bulk paths skip such a tweak
  std::string limits;    // what acts only in part here
};

// An unknown edition or build never rules a tweak out.
scopeNote scopeOn(const tweakScope& scope, const windowsRelease& release);

inline constexpr const char* kWindowsDefault = "Windows' default";

// The scope the catalogue gives the tweak; nullptr for the tweaks that act everywhere and
// have no documented source.
const tweakScope* scopeOf(const std::string& id);

}  // namespace tweaks
