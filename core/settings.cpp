#include "core/settings.h"

#include "core/action_lock.h"
#include "core/datadir.h"
#include "core/state_access.h"
#include "base/files.h"

namespace core {

namespace {

std::mutex settingsLock;
appSettings current;

base::Error saveLocked() {
  const std::string path = settingsPath();
  base::makeDirs(base::dirOf(path));
  return writeStateFile(path, base::encodeFile(base::Json(current)));
}

}  // namespace

void loadSettings();

namespace {
// Read again, under the action lock, whenever another copy wrote the file since.
const bool watched = (watchStateFile(settingsPath, loadSettings), true);
}  // namespace

void loadSettings() {
  const std::string path = settingsPath();
  auto text = readStateFile(path);
  if (text.error) return;
  std::lock_guard guard(settingsLock);
  auto parsed = base::decode(text.text);
  base::Error bad = parsed.error;
  if (!bad) bad = base::fromJson(parsed.value, current);
  if (bad) base::keepAside(path);
}

base::Error saveSettings() {
  std::lock_guard guard(settingsLock);
  return saveLocked();
}

appSettings settingsSnapshot() {
  std::lock_guard guard(settingsLock);
  return current;
}

base::Error updateSettings(const std::function<void(appSettings&)>& change) {
  std::lock_guard guard(settingsLock);
  change(current);
  return saveLocked();
}

}  // namespace core
