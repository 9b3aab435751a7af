/*
 * Checks the platform random generator in two ways. Fresh generators start from the same fixed
 * point and stay in step, and their draws reach both ends of [0, kRandomMax]. Draws from one
 * generator shared by several threads give, together, exactly the values one thread would draw in
 * turn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/random.h"

namespace {

TEST(Random, FixedStartAndRange) {
  platform::RandomGenerator a;
  platform::RandomGenerator b;
  // The C standard's sample generator from state 1 starts with 16838, 5758, 10113.
  EXPECT_EQ(a.next(), 16838);
  EXPECT_EQ(a.next(), 5758);
  EXPECT_EQ(a.next(), 10113);
  int low = platform::kRandomMax, high = 0;
  // Skip the three draws already taken from a, so both generators stand at the same point of the
  // sequence.
  for (int i = 0; i < 3; ++i) b.next();
  for (int i = 0; i < 200000; ++i) {
    const int v = a.next();
    EXPECT_EQ(v, b.next());
    low = std::min(low, v);
    high = std::max(high, v);
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, platform::kRandomMax);
}

// Draws from several threads at once consume the one sequence: none is lost
// or drawn twice.
TEST(Random, ConcurrentDrawsShareOneSequence) {
  constexpr int kThreads = 8, kDraws = 20000;
  platform::RandomGenerator shared;
  std::vector<std::vector<int>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kDraws; ++i) drawn[t].push_back(shared.next());
    });
  }
  for (auto& th : threads) th.join();
  std::vector<int> all;
  for (auto& d : drawn) all.insert(all.end(), d.begin(), d.end());
  platform::RandomGenerator sequential;
  std::vector<int> expected;
  for (int i = 0; i < kThreads * kDraws; ++i) expected.push_back(sequential.next());
  // Threads interleave in no fixed order, so the two sets of values are compared sorted, as
  // multisets.
  std::sort(all.begin(), all.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected);
}

}  // namespace
