// A boost whose program dies while services are still stopping: a copy of this test program
// runs the boost against services that take seconds to stop and is killed midway; this
// program then starts afresh from the data folder, as the next start of the program would.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "base/files.h"
#include "base/handle.h"
#include "base/utf.h"
#include "boost/apps.h"
#include "boost/run.h"
#include "boost/session.h"
#include "core/datadir.h"
#include "core/settings.h"
#include "tests/boost/boost_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/services.h"

namespace boost {
namespace {

using testsupport::serviceState;
using testsupport::TestService;

constexpr const char* kChildData = "TESSARUNE_BOOST_CHILD_DATA";

// Run by the next test in a copy of this program, on the data folder it names.
TEST(KilledBoost, BoostsInTheCopy) {
  const std::string data = base::getEnv(kChildData);
  if (data.empty()) GTEST_SKIP() << "run only in the copy";
  core::useProgramDataForTests(data);
  core::loadSettings();
  loadSession();
  runBoost(false, "");
}

class KilledBoostTest : public boosttest::BoostTest {
 protected:
  void TearDown() override {
    setKeepOpen({});
    BoostTest::TearDown();
  }
};

TEST_F(KilledBoostTest, RestoreAfterARestartStartsEveryServiceTheBoostStopped) {
  TestService errors("WerSvc", "--stop-ms 2500");
  TestService fax("Fax", "--stop-ms 2500");
  // The copy must leave this program running.
  ASSERT_FALSE(setKeepOpen({base::baseName(testsupport::ownPath())}));

  testsupport::ScratchDir folder("killed-boost");
  const std::string copy = folder.file("killed-boost.exe");
  ASSERT_TRUE(
      CopyFileW(base::utf16(testsupport::ownPath()).c_str(), base::utf16(copy).c_str(), FALSE));
  testsupport::EnvOverride data(kChildData, testsupport::testFolders().at("ProgramData"));
  std::wstring command = L"\"" + base::utf16(copy) + L"\" --gtest_filter=KilledBoost.*";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                             nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  base::UniqueHandle child(pi.hProcess);

  // Killed while both are stopping: they need nothing of each other, so both were asked at
  // once.
  const DWORD faxState = testsupport::waitForState("Fax", SERVICE_STOP_PENDING, 60000);
  const DWORD errorsState = testsupport::waitForState("WerSvc", SERVICE_STOP_PENDING, 2000);
  TerminateProcess(child.get(), 1);
  WaitForSingleObject(child.get(), 10000);
  ASSERT_EQ(faxState, static_cast<DWORD>(SERVICE_STOP_PENDING));
  EXPECT_EQ(errorsState, static_cast<DWORD>(SERVICE_STOP_PENDING));

  loadSession();
  const boostSession loaded = boostStatus().session;
  ASSERT_TRUE(loaded.active);
  for (const char* name : {"WerSvc", "Fax"})
    EXPECT_EQ(std::count(loaded.services->begin(), loaded.services->end(), name), 1) << name;
  auto end = endBoost();
  ASSERT_TRUE(end.ok()) << end.error.message();
  EXPECT_EQ(end.value.failed, std::vector<std::string>{});
  for (const char* name : {"WerSvc", "Fax"}) {
    const auto started = boosttest::listOf(end.value.started);
    EXPECT_NE(std::find(started.begin(), started.end(), name), started.end()) << name;
    EXPECT_EQ(testsupport::waitForState(name, SERVICE_RUNNING), static_cast<DWORD>(SERVICE_RUNNING))
        << name;
  }
}

}  // namespace
}  // namespace boost
