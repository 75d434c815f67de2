// The NVIDIA driver settings the program tunes on the base profile (the one the control panel
// calls Global, which every game inherits): twelve fixed settings and a frame-rate cap, each
// backed up once under "nv:" + its key before its first change, plus the clock-state switch.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "system/backups.h"

namespace games {

struct nvSetting {
  std::string Key;
  std::string Name;
  std::string Desc;
  std::string Set;
  uint32_t ID = 0;     // driver-settings id; 0 = not available
  uint32_t Value = 0;  // what applying writes (the cap row writes the user's cap)
  bool On = false;
  bool Changed = false;
};
void to_json(base::Json& j, const nvSetting& s);

struct nvStatus {
  bool Found = false;
  std::string Error;  // left out when empty
  std::string GPU;
  std::vector<nvSetting> Settings;
  bool Pstate = false;
  bool Changed = false;
  int FPSCap = 0;
  // Rows with a backup whose value in the driver differs from what the program applied: a
  // driver update, the driver's own panel or a refused write changed it. Null when the driver
  // could not be read.
  std::optional<std::vector<std::string>> Drifted;
  // The cap the program last applied while its row has a backup, else 0: what "Apply again"
  // writes back.
  int AppliedCap = 0;
};
void to_json(base::Json& j, const nvStatus& s);

inline constexpr const char* kFpsCapKey = "fpscap";

// A fresh copy of the table, in page order.
std::vector<nvSetting> nvSettings();
// The setting id to restore a row's backup to: the row's own, else the number kept in the
// backup; 0 when there is neither.
uint32_t nvBackupID(const std::optional<sys::TweakBackup>& backup, const nvSetting& row);

nvStatus nvStatusNow();
// ticks: row keys and "pstate" to wanted or not (missing = not); fps: the cap, written only
// when it is 20 to 1000.
base::Result<nvStatus> nvApply(const std::map<std::string, bool>& ticks, int fps);
base::Result<nvStatus> nvRestoreAll();

}  // namespace games
