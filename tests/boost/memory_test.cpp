// "Release memory": the real run under this system, and the report rules over the answers
// Windows may give (a refused purge, a failed memory query).
#include "boost/memory.h"

#include "base/security.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "boost/actions.h"
#include "system/procs.h"
#include "tests/support/sleepers.h"

namespace boost {
namespace {

TEST(Memory, TrimSparedMatchesNamePrefixes) {
  for (const char* name : {"dwm.exe", "csrss.exe", "SystemSettings.exe", "riotclientservices.exe",
                           "FortniteClient-Win64-Shipping.exe", "memory compression", "cs2.exe"})
    EXPECT_TRUE(isTrimSpared(name)) << name;
  for (const char* name :
       {"discord.exe", "steam.exe", "cs2x.exe.bak", "explorer.exe", "svchost.exe"})
    EXPECT_FALSE(isTrimSpared(name)) << name;
  EXPECT_EQ(trimSpared().size(), 24u);
}

TEST(Memory, PrivilegesAreEnabledByNameAndUnknownNamesFail) {
  EXPECT_FALSE(base::enablePrivilege("SeProfileSingleProcessPrivilege"));
  EXPECT_FALSE(base::enablePrivilege("SeIncreaseQuotaPrivilege"));
  EXPECT_TRUE(base::enablePrivilege("SeNoSuchPrivilege"));
}

// This system refuses the memory-list query (as Windows does without the privilege), so the
// free-page numbers stay 0 and the page falls back to the used-memory difference.
TEST(Memory, ReleaseReportsTrimmedProcessesAndARefusedQueryAsZeroFreePages) {
  testsupport::Sleeper app(base::getEnv("LOCALAPPDATA") + "\\Discord", "Discord.exe", 32);
  ASSERT_FALSE(memLists().has_value());
  EXPECT_EQ(freePages(), std::make_tuple(uint64_t{0}, uint64_t{0}, false));

  const base::Reply reply = actionReleaseMemory({});
  ASSERT_FALSE(reply.error);
  const base::Json& r = reply.result;
  std::vector<std::string> keys;
  for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
  const std::vector<std::string> expected = {"freeBefore", "freeAfter",     "usedBefore",
                                             "usedAfter",  "standbyBefore", "total",
                                             "trimmed",    "purged"};
  // The note is there only when the purge was refused.
  if (r["purged"].get<bool>()) {
    EXPECT_EQ(keys, expected);
  } else {
    EXPECT_EQ(r["note"], kPurgeRefusedNote);
  }
  EXPECT_EQ(r["freeBefore"], 0);
  EXPECT_EQ(r["freeAfter"], 0);
  EXPECT_EQ(r["standbyBefore"], 0);
  EXPECT_EQ(r["total"].get<uint64_t>(), sys::memNumbers().first);
  EXPECT_GT(r["usedBefore"].get<uint64_t>(), 0u);
  EXPECT_GT(r["usedAfter"].get<uint64_t>(), 0u);
  EXPECT_GE(r["trimmed"].get<int>(), 1);
  EXPECT_TRUE(app.running());
}

systemMemoryListInfo lists(uint64_t zero, uint64_t free, std::initializer_list<uint64_t> standby) {
  systemMemoryListInfo info{};
  info.ZeroPageCount = zero;
  info.FreePageCount = free;
  size_t i = 0;
  for (uint64_t pages : standby) info.PageCountByPriority[i++] = pages;
  info.RepurposedPageCountByPriority[0] = 999;  // not standby memory
  info.ModifiedPageCount = 999;
  return info;
}

TEST(Memory, ReportRules) {
  memReadings seen;
  seen.before = {16ull << 30, 6ull << 30};
  seen.listsBefore = lists(10, 90, {1, 2, 3, 4, 5, 6, 7, 8});
  seen.trimmed = 12;
  seen.purgeStatus = 0;
  seen.after = {16ull << 30, 7ull << 30};
  seen.listsAfter = lists(100, 100, {});
  memReport r = composeMemReport(seen);
  EXPECT_EQ(r.freeBefore, 100u * 4096);
  EXPECT_EQ(r.standbyBefore, 36u * 4096);
  EXPECT_EQ(r.freeAfter, 200u * 4096);
  EXPECT_EQ(r.usedBefore, 10ull << 30);
  EXPECT_EQ(r.usedAfter, 9ull << 30);
  EXPECT_EQ(r.total, 16ull << 30);
  EXPECT_EQ(r.trimmed, 12);
  EXPECT_TRUE(r.purged);
  EXPECT_EQ(base::Json(r).count("note"), 0u);

  // Without the privilege Windows refuses the purge.
  seen.purgeStatus = static_cast<int32_t>(0xC0000061);  // STATUS_PRIVILEGE_NOT_HELD
  r = composeMemReport(seen);
  EXPECT_FALSE(r.purged);
  EXPECT_EQ(
      base::encode(base::Json(r)).substr(base::encode(base::Json(r)).find("\"purged\"")),
      R"("purged":false,"note":"Windows didn't allow clearing the standby cache, so only background apps were trimmed."})");

  // The second query failing leaves only freeAfter at 0.
  seen.listsAfter.reset();
  r = composeMemReport(seen);
  EXPECT_EQ(r.freeBefore, 100u * 4096);
  EXPECT_EQ(r.freeAfter, 0u);

  // A refused first query zeroes both free numbers, whatever a later query says.
  seen.listsBefore.reset();
  seen.listsAfter = lists(100, 100, {});
  r = composeMemReport(seen);
  EXPECT_EQ(r.freeBefore, 0u);
  EXPECT_EQ(r.freeAfter, 0u);
  EXPECT_EQ(r.standbyBefore, 0u);

  // A failed GlobalMemoryStatusEx answers (0, 0).
  seen.before = {0, 0};
  seen.after = {0, 0};
  r = composeMemReport(seen);
  EXPECT_EQ(r.total, 0u);
  EXPECT_EQ(r.usedBefore, 0u);
  EXPECT_EQ(r.usedAfter, 0u);
}

}  // namespace
}  // namespace boost
