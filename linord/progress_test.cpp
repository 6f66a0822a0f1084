/*
 * Checks progress_percent's hundredths, its cap at 10000 and its scaling past 400000, then the
 * exact text show writes to each console and the redraw timer.
 */
#include "linord/progress.h"

#include <gtest/gtest.h>

#include "linord/test_console.h"

namespace linord {
namespace {

TEST(Progress, PercentInHundredths) {
  struct Case {
    std::uint64_t done, total, want;
  };
  // For 400001 of 1000000, both become 1562 and 3906, so 15620000 / 3906 gives 3998 rather than
  // 4000.
  const Case cases[] = {
      {0, 0, 10000},
      {5, 4, 10000},  // nothing to do, or past the estimate: 100.00
      {0, 5, 0},
      {1, 3, 3333},
      {5, 5, 10000},
      {400000, 1000000, 4000},
      {400001, 1000000, 3998},  // past 400000 both are divided by 256 first
      {4000000000u, 4294967295u, 9313},
  };
  for (const Case& c : cases)
    EXPECT_EQ(progress_percent(c.done, c.total), c.want) << c.done << "/" << c.total;
}

TEST(Progress, FormatsTheLineAndMarksStandardError) {
  Recorder console;
  std::uint64_t now = 0;
  Progress progress(console, [&now] { return now; });
  progress.show(1, 1, 3, 7, 123456);
  progress.count_three_passes();
  progress.show(2, 0, 0, 0, 0);
  EXPECT_EQ(console.out,
            "\rPass 1/2   33.33%  (7 lines, 123456 bytes) "
            "\rPass 2/3  100.00%  (0 lines, 0 bytes) ");
  EXPECT_EQ(console.err, "  ");
  // Both shows stamped the time 0, and due wants strictly more than 256 ms since then.
  now = 256;
  EXPECT_FALSE(progress.due());
  now = 257;
  EXPECT_TRUE(progress.due());
}

}  // namespace
}  // namespace linord
