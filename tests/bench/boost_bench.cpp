// Times the boost's service stopping against one service stop: ./dev bench runs it under
// Wine, with the service stand-in registered under the names of ten services the boost stops,
// each taking 1 s to stop once asked. Each figure is the median of three runs.
//
// The floor is one such service stopped alone. The ten are stopped as the boost stops them;
// the whole boost, which also closes apps, releases memory and waits 0.8 s for the PC to
// settle, is timed once beside them.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "boost/apps.h"
#include "boost/run.h"
#include "boost/services.h"
#include "boost/session.h"
#include "core/datadir.h"
#include "core/settings.h"
#include "tests/support/fixtures.h"
#include "tests/support/services.h"

namespace {

const std::vector<std::string> kTen = {"dmwappushservice",
                                       "WerSvc",
                                       "PcaSvc",
                                       "TrkWks",
                                       "diagnosticshub.standardcollector.service",
                                       "RetailDemo",
                                       "WalletService",
                                       "Fax",
                                       "RemoteRegistry",
                                       "NvTelemetryContainer"};

using Services = std::vector<std::unique_ptr<testsupport::TestService>>;

Services slowServices(const std::vector<std::string>& names) {
  Services made;
  for (const std::string& name : names)
    made.push_back(std::make_unique<testsupport::TestService>(name, "--stop-ms 1000"));
  return made;
}

double seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of three runs, each with the services made afresh.
double median3(const std::vector<std::string>& names,
               const std::function<void(const std::vector<std::string>&)>& stop) {
  std::vector<double> runs;
  for (int i = 0; i < 3; ++i) {
    Services running = slowServices(names);
    runs.push_back(seconds([&] { stop(names); }));
  }
  std::sort(runs.begin(), runs.end());
  return runs[1];
}

}  // namespace

int main() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string data = std::string(temp) + "tessarune-bench-data";
  base::makeDirs(data);
  core::useProgramDataForTests(data);
  core::loadSettings();
  auto manager = boost::openServiceManager();
  if (!manager.ok()) {
    std::printf("boost: no service manager: %s\n", manager.error.message().c_str());
    return 1;
  }
  SC_HANDLE scm = manager.value.get();

  const double one = median3(
      {kTen[1]}, [&](const std::vector<std::string>& names) { boost::stopOne(scm, names[0]); });
  const double ten = median3(
      kTen, [&](const std::vector<std::string>& names) { boost::stopTogether(scm, names); });

  // The whole boost once, leaving this program running, then restored.
  boost::setKeepOpen({base::baseName(testsupport::ownPath())});
  double whole = 0;
  {
    Services running = slowServices(kTen);
    whole = seconds([] { boost::runBoost(false, ""); });
    boost::endBoost();
  }
  boost::setKeepOpen({});

  std::printf("one service stopping in 1 s, alone: %.3f s\n", one);
  std::printf("ten such services, as the boost stops them: %.3f s\n", ten);
  std::printf("ratio: %.2f (goal: at most 1.5)\n", ten / one);
  std::printf("the whole boost with the ten (with its 0.8 s of settling): %.3f s\n", whole);
  return 0;
}
