#include "linord/split.h"

#include <gtest/gtest.h>

namespace linord {
namespace {

// Pass 2 notes where each class begins as it writes a segment; classes
// it never meets begin where the next one does.
TEST(SegmentClasses, NotesWhereEachClassBegins) {
  SegmentClasses classes;
  classes.begin_segment(0);
  classes.line(0, 0);  // an empty line
  classes.line(0, 2);
  classes.line('a', 4);
  classes.line('a', 7);
  classes.line('c', 10);
  classes.end_segment(13);
  classes.begin_segment(13);  // a segment of one class
  classes.line('b', 13);
  classes.end_segment(20);
  ASSERT_TRUE(classes.usable());
  ASSERT_EQ(classes.segments(), 2u);
  struct Case {
    std::size_t segment;
    unsigned rank;
    std::uint64_t want;
  };
  const Case cases[] = {{0, 0, 0},    {0, 1, 4},    {0, 'a', 4},   {0, 'b', 10}, {0, 'c', 10},
                        {0, 'd', 13}, {0, 256, 13}, {1, 0, 13},    {1, 'b', 13}, {1, 'c', 20},
                        {1, 256, 20}};
  for (const Case& c : cases)
    EXPECT_EQ(classes.start(c.segment, c.rank), c.want) << c.segment << " " << c.rank;

  classes.begin_segment(20);
  classes.line('x', 20);
  classes.line('w', 25);  // out of order: the notes can no longer be trusted
  EXPECT_FALSE(classes.usable());
  EXPECT_EQ(classes.segments(), 0u);

  SegmentClasses many;
  for (std::size_t s = 0; s <= SegmentClasses::kMaxSegments; ++s) {
    many.begin_segment(s);
    many.end_segment(s + 1);
  }
  EXPECT_FALSE(many.usable());
}

}  // namespace
}  // namespace linord
