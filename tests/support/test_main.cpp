// Every test program gets folders of its own for ProgramData, LOCALAPPDATA and APPDATA, made
// empty at start, so that no test program sees another's files.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/utf.h"
#include "core/datadir.h"
#include "tests/support/fixtures.h"

int main(int argc, char** argv) {
  const std::string root = testsupport::testRoot();
  base::removeTree(root);
  for (const auto& [name, folder] : testsupport::testFolders()) {
    base::makeDirs(folder);
    SetEnvironmentVariableW(base::utf16(name).c_str(), base::utf16(folder).c_str());
  }
  // The data folder's base is the system's, whatever the environment says: each test program
  // names its own.
  core::useProgramDataForTests(testsupport::testFolders().at("ProgramData"));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
