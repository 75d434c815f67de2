// Not a test: prints, as JSON on standard output, every tweak of the catalogue with the registry
// values it would write on this PC now and Windows' default for each. The round-trip browser
// test dresses its prefix from it, so that the values a user already has differ from both.
//
//   [{"id": "menudelay", "function": false,
//     "changes": [{"root": "HKCU", "path": "...", "name": "...", "kind": "sz", "dw": 0,
//                  "sz": "0", "default": {"kind": "sz", "dw": 0, "sz": "400"}}]}, ...]
#include <cstdio>

#include <nlohmann/json.hpp>

#include "tweaks/defaults.h"
#include "tweaks/tweak_list.h"

int main() {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const tweaks::Tweak& t : tweaks::tweakList()) {
    nlohmann::ordered_json changes = nlohmann::ordered_json::array();
    if (t.Changes)
      for (const sys::RegChange& c : t.Changes()) {
        const tweaks::defVal d = tweaks::windowsDefault(c);
        changes.push_back({{"root", c.Root},
                           {"path", c.Path},
                           {"name", c.Name},
                           {"kind", c.Kind},
                           {"dw", c.DW},
                           {"sz", c.SZ},
                           {"default", {{"kind", d.kind}, {"dw", d.dw}, {"sz", d.sz}}}});
      }
    out.push_back({{"id", t.ID}, {"function", static_cast<bool>(t.ApplyFn)}, {"changes", changes}});
  }
  std::fputs(out.dump().c_str(), stdout);
  return 0;
}
