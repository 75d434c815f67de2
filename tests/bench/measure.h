// What every bench figure shares: the median of a few timed runs, and one line per figure that
// sets it against its floor from the same run and the goal.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace bench {

// The median of runs of work, in seconds.
inline double seconds(const std::function<void()>& work, int runs = 5) {
  std::vector<double> took;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    took.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(took.begin(), took.end());
  return took[took.size() / 2];
}

// The medians of two pieces of work run in turns, so that a machine busy with something else
// weighs on both alike.
inline std::pair<double, double> secondsInTurns(const std::function<void()>& first,
                                                const std::function<void()>& second, int runs = 9) {
  std::vector<double> a, b;
  for (int i = 0; i < runs; ++i) {
    a.push_back(seconds(first, 1));
    b.push_back(seconds(second, 1));
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return {a[a.size() / 2], b[b.size() / 2]};
}

// "<what>: <ratio> (goal: at most|at least <goal>)".
inline void printRatio(const char* what, double ratio, const char* goalWord, double goal) {
  std::printf("%s: %.2f (goal: %s %.2f)\n", what, ratio, goalWord, goal);
}

}  // namespace bench
