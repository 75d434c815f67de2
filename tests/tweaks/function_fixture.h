// A clean engine and a fresh set of stand-in tools for each test of the function-backed
// tweaks. The tools are the stand-ins the test prefix runs for powercfg, bcdedit, manage-bde,
// schtasks, dism and PowerShell; each keeps its state in "<tool>.json" in a folder of this
// test's own, which the tests read and adjust.
#pragma once

#include <memory>
#include <string>

#include "base/json.h"
#include "tests/support/fixtures.h"
#include "tests/support/tweak_engine.h"
#include "tweaks/tweak.h"

namespace tweaktest {

// The class key of the classic context menu, and scheduled tasks the tests look at.
inline constexpr const char* kMenuClass =
    "Software\\Classes\\CLSID\\{86ca1aa0-34aa-4e8b-a509-50c905bae2a2}";
inline constexpr const char* kAppraiser =
    "\\Microsoft\\Windows\\Application Experience\\Microsoft Compatibility Appraiser";
inline constexpr const char* kMaps = "\\Microsoft\\Windows\\Maps\\MapsUpdateTask";

class FunctionTest : public EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The catalogue's tweak with this id.
  const tweaks::Tweak& tweak(const std::string& id);
  // A stand-in's state as the PC stands now (the tool is asked once so its file exists).
  base::Json state(const std::string& tool);
  void setState(const std::string& tool, const base::Json& state);
  // Makes the listed tool commands fail (see standins/tools/standin.h).
  void failCommands(const std::string& commands);

 private:
  std::unique_ptr<testsupport::ScratchDir> dir_;
  std::unique_ptr<testsupport::EnvOverride> where_;
  std::unique_ptr<testsupport::EnvOverride> fail_;
};

}  // namespace tweaktest
