#include "cli/helper_thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace cli {
namespace {

constexpr std::size_t kStack = std::size_t{256} << 10;

// An owner left while its helper still works raises the stop flag and
// waits: by the time it is gone, so is the helper's job.
TEST(HelperThread, LeftEarlyStopsAndJoinsItsHelper) {
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  bool finished = false;
  auto job = [&] {
    while (!stop.load(std::memory_order_relaxed)) rounds.fetch_add(1, std::memory_order_relaxed);
    finished = true;
  };
  {
    HelperThread thread(stop, kStack);
    ASSERT_TRUE(thread.start(job));
    while (rounds.load(std::memory_order_relaxed) == 0) {
    }
  }
  EXPECT_TRUE(stop.load());
  EXPECT_TRUE(finished);
}

// A job joined after it ran its course is never told to stop.
TEST(HelperThread, JoinWaitsForTheWholeJob) {
  std::atomic<bool> stop{false};
  long sum = 0;
  auto job = [&sum] {
    for (int i = 1; i <= 100000; ++i) sum += i;
  };
  HelperThread thread(stop, kStack);
  ASSERT_TRUE(thread.start(job));
  EXPECT_TRUE(thread.running());
  thread.join();
  EXPECT_FALSE(thread.running());
  EXPECT_EQ(sum, 5000050000L);
  EXPECT_FALSE(stop.load());
}

}  // namespace
}  // namespace cli
