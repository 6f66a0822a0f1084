#include "linord/workfiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace linord {
namespace {

TEST(SegmentEnds, RecoverOffsetsPast32Bits) {
  EXPECT_EQ(unwrap_segment_ends({10, 0x7FFFFFFF, 0x80000010, 5, 5, 0xFFFFFFF0, 3}),
            (std::vector<std::uint64_t>{10, 0x7FFFFFFF, 0x80000010, 0x100000005, 0x100000005,
                                        0x1FFFFFFF0, 0x200000003}));
}

}  // namespace
}  // namespace linord
