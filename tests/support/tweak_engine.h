// A clean tweak engine for each test: an empty backup store, no backup.json, and a tweak list
// of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tweaks/tweak.h"

namespace tweaktest {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

tweaks::Tweak registryTweak(const std::string& id, std::vector<sys::RegChange> changes);
std::string backupText();

}  // namespace tweaktest
