#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/task.h"

namespace {

// Waits until count reaches want, for at most a minute; the count reached.
int waitForCount(const std::atomic<int>& count, int want) {
  for (int i = 0; i < 1200 && count.load() < want; ++i) Sleep(50);
  return count.load();
}

// Started from several threads at once, with earlier ones ending meanwhile: each task runs
// exactly once. Detached std::threads lost tasks, ran them with another's state or crashed
// here.
TEST(Task, TasksStartedFromSeveralThreadsAtOnceEachRunOnce) {
  constexpr int kStarters = 6, kEach = 400;
  std::atomic<int> ran{0}, refused{0};
  std::vector<std::atomic<int>> runs(kStarters * kEach);
  std::vector<std::thread> starters;
  for (int s = 0; s < kStarters; ++s)
    starters.emplace_back([&, s] {
      for (int i = 0; i < kEach; ++i) {
        std::atomic<int>* mine = &runs[s * kEach + i];
        if (base::startTask([&ran, mine] {
              ++*mine;
              ++ran;
            }))
          ++refused;
      }
    });
  for (auto& t : starters) t.join();
  ASSERT_EQ(refused.load(), 0);
  ASSERT_EQ(waitForCount(ran, kStarters * kEach), kStarters * kEach);
  for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
}

TEST(Task, AFaultInATaskEndsOnlyThatTask) {
  std::atomic<int> after{0};
  ASSERT_FALSE(base::startTask([] { throw std::runtime_error("a fault"); }));
  ASSERT_FALSE(base::startTask([&after] { ++after; }));
  EXPECT_EQ(waitForCount(after, 1), 1);
}

}  // namespace
