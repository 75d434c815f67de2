#include "tweaks/restore_point.h"

#include "base/text.h"
#include "core/program.h"
#include "tweaks/system_names.h"

namespace tweaks {

namespace {

constexpr const char* kSystemRestore =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SystemRestore";
constexpr const char* kFrequency = "SystemRestorePointCreationFrequency";
// Holds the limit as it was while a restore point is being made, so that a program that ends
// in between still knows, next time, what to put back.
constexpr const char* kFrequencyBackup = "restorepoint:frequency";

// The description is the program's copy marker, which only the program's resource may hold whole.
std::string script() {
  return "$ErrorActionPreference='Stop'; Enable-ComputerRestore -Drive \"$env:SystemDrive\\\" "
         "-ErrorAction SilentlyContinue; Checkpoint-Computer -Description '" +
         core::copyMarker() + "' -RestorePointType MODIFY_SETTINGS";
}

// Sets the limit to 0 after saving it; the saved state, or none when it could not be read
// exactly (then nothing is changed, as nothing could be put back).
std::optional<SavedValue> liftLimit() {
  std::optional<SavedValue> saved;
  if (auto kept = findBackup(kFrequencyBackup); kept && kept->Values.size() == 1) {
    saved = kept->Values[0];
  } else {
    auto read = readSaved("HKLM", kSystemRestore, kFrequency);
    if (read.error) return std::nullopt;
    saved = read.value;
    TweakBackup entry;
    entry.Values.push_back(*saved);
    if (changeBackups([&](BackupMap& store) { store[kFrequencyBackup] = entry; }))
      return std::nullopt;
  }
  writeChange(dw("HKLM", kSystemRestore, kFrequency, 0));
  return saved;
}

void restoreLimit(const SavedValue& saved) {
  TweakBackup entry;
  entry.Values.push_back(saved);
  if (refuseForeign(entry, {dw("HKLM", kSystemRestore, kFrequency, 0)})) return;
  if (!restoreValue(saved)) changeBackups([](BackupMap& store) { store.erase(kFrequencyBackup); });
}

}  // namespace

void putBackRestorePointLimit() {
  if (auto kept = findBackup(kFrequencyBackup); kept && kept->Values.size() == 1)
    restoreLimit(kept->Values[0]);
}

base::Error createRestorePoint() {
  const std::optional<SavedValue> limit = liftLimit();
  auto run =
      runTool("powershell",
              {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", script()},
              Output::combined, kLongDeadline);
  if (limit) restoreLimit(*limit);
  if (!run.error) return {};
  std::string line(base::trim(run.value));
  line = line.substr(0, line.find_first_of("\r\n"));
  return line.empty() ? run.error : base::Error(line);
}

}  // namespace tweaks
