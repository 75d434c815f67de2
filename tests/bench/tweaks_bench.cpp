// Times the tweak list against its slowest single probe: ./dev bench runs it under Wine, where
// the tool stand-ins each take a fixed delay before they answer (300 ms unless given as the
// first argument), as tools do on a busy PC. Each figure is the median of five runs.
//
// The "tweaks" action is timed as the bridge calls it. A probe is one function-backed tweak's
// status question asked alone; the slowest of them is the floor the list cannot beat.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/bench/measure.h"
#include "tweaks/actions.h"
#include "tweaks/tweak_list.h"
#include "tweaks/view.h"

using bench::seconds;

int main(int argc, char** argv) {
  const std::string delay = argc > 1 ? argv[1] : "300";
  SetEnvironmentVariableA("TESSARUNE_STANDIN_DELAY_MS", delay.c_str());
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string states = std::string(temp) + "tessarune-bench-standins";
  SetEnvironmentVariableA("TESSARUNE_STANDINS", states.c_str());

  std::printf("stand-in delay: %s ms\n\n", delay.c_str());
  double slowest = 0;
  std::string slowestId;
  for (const tweaks::Tweak& t : tweaks::tweakList()) {
    if (!t.ApplyFn) continue;
    const double s = seconds([&] { t.Status(); });
    std::printf("  probe %-16s %6.3f s\n", t.ID.c_str(), s);
    if (s > slowest) {
      slowest = s;
      slowestId = t.ID;
    }
  }
  std::vector<tweaks::Tweak> probed, plain;
  for (const tweaks::Tweak& t : tweaks::tweakList()) (t.StatusFn ? probed : plain).push_back(t);
  const double together = seconds([&] { tweaks::toViews(probed); });
  const double registry = seconds([&] { tweaks::toViews(plain); });
  std::printf("\nthe %zu probed tweaks together: %.3f s\n", probed.size(), together);
  std::printf("the %zu registry tweaks: %.3f s\n", plain.size(), registry);
  const double list = seconds([] { tweaks::actionTweaks({}); });
  std::printf("\n\"tweaks\" (%zu tweaks): %.3f s\n", tweaks::tweakList().size(), list);
  std::printf("slowest single probe (%s): %.3f s\n", slowestId.c_str(), slowest);
  bench::printRatio("tweak list against its slowest probe", list / slowest, "at most", 1.5);
  return 0;
}
