#include "tests/support/tweak_engine.h"

#include <windows.h>

#include "base/files.h"
#include "base/utf.h"
#include "tests/support/fixtures.h"
#include "system/backups.h"
#include "tweaks/catalogue.h"
#include "tweaks/tweak_list.h"

namespace tweaktest {

namespace {
void removeBackupFile() {
  const std::string path = sys::backupFile();
  if (base::isDir(path)) base::removeTree(path);
  DeleteFileW(base::utf16(path).c_str());
}

// Files an unreadable backup.json was moved aside to.
void removeKeptAside() {
  const std::string folder = base::dirOf(sys::backupFile());
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(base::utf16(sys::backupFile() + ".bad*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    DeleteFileW(base::utf16(base::joinPath(folder, base::utf8(found.cFileName))).c_str());
  } while (FindNextFileW(h, &found));
  FindClose(h);
}
}  // namespace

void EngineTest::SetUp() {
  sys::clearBackups();
  removeBackupFile();
  removeKeptAside();
  tweaks::setTweakList({});
}

void EngineTest::TearDown() {
  sys::clearBackups();
  removeBackupFile();
  removeKeptAside();
  tweaks::setTweakList(tweaks::buildCatalogue());
}

tweaks::Tweak registryTweak(const std::string& id, std::vector<sys::RegChange> changes) {
  tweaks::Tweak t;
  t.ID = id;
  t.Name = "Tweak " + id;
  t.Changes = [changes] { return changes; };
  return t;
}

std::string backupText() {
  auto text = base::readFile(sys::backupFile());
  return text.ok() ? text.value : "";
}

}  // namespace tweaktest
