#include <gtest/gtest.h>

#include <string>

#include "core/program.h"
#include "update/copies.h"
#include "update/version.h"

namespace {

TEST(Version, NewerComparesNumberByNumber) {
  struct Case {
    const char* a;
    const char* b;
    bool newer;
  };
  const Case cases[] = {
      {"3.10.0", "3.9.3", true},                              // numbers, not text
      {"v3.9.3", "3.9.3", false},                             // equal is not newer
      {"3.9.3-beta2", "3.9.2", true},                         // the third part reads as 3
      {"3.9.3-beta2", "3.9.3", false}, {"4", "3.9.3", true},  // missing parts are 0
      {"3.9.2", "3.9.3", false},       {" v3.9.4 ", "3.9.3", true},
      {"x.y.z", "0.0.0", false},    // unreadable parts are 0
      {"3.9.3.7", "3.9.3", false},  // a fourth part is ignored
  };
  for (const auto& c : cases) EXPECT_EQ(update::newer(c.a, c.b), c.newer) << c.a << " over " << c.b;
}

TEST(Version, ParseVersionStripsNonDigitsAtPartEnds) {
  EXPECT_EQ(update::parseVersion("v1.2rc.x3"), (std::array<long long, 3>{1, 2, 3}));
  EXPECT_EQ(update::parseVersion("1.2a3.4"), (std::array<long long, 3>{1, 2, 4}));
  EXPECT_EQ(update::parseVersion(""), (std::array<long long, 3>{0, 0, 0}));
}

TEST(ProgramImage, VersionComesFromTheIdentityLineOfAMarkedImage) {
  const std::string marker = core::copyMarker();
  const std::string identity =
      "assemblyIdentity version=\"3.9.1.0\" processorArchitecture=\"amd64\" name=\"Tessarune\"";
  struct Case {
    std::string bytes;
    std::optional<std::string> version;
  };
  const Case cases[] = {
      {"MZ..." + marker + "..." + identity, "3.9.1"},
      {"MZ" + identity + marker, "3.9.1"},
      {"MZ..." + marker, "1.0.0"},  // marked but without an identity line
      {"MZ assemblyIdentity version=\"3.9.1\" processorArchitecture=\"amd64\" name=\"Tessarune\"" +
           marker,
       "1.0.0"},
      {"MZ assemblyIdentity version=\"4.0.0.0\" processorArchitecture=\"x86\" name=\"Tessarune\" " +
           identity + marker,
       "3.9.1"},  // the first line that matches counts
      {"ZM" + marker + identity, std::nullopt},
      {"MZ" + identity, std::nullopt},  // no marker: another program
  };
  for (const auto& c : cases) EXPECT_EQ(update::imageVersion(c.bytes), c.version) << c.bytes;
}

}  // namespace
