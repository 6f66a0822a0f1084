#include "linord/passes.h"

#include "linord/linord.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "linord/test_console.h"
#include "testkit/testkit.h"

using namespace std::string_literals;

namespace linord {
namespace {

struct Pieces {
  std::vector<std::string> pieces;
  bool long_line = false;
  std::uint64_t position = 0;
};

Pieces read_pieces(const testkit::ScratchDir& dir, const std::string& bytes, std::size_t block) {
  dir.write("src", bytes);
  int fd = ::open(dir.file("src").c_str(), O_RDONLY);
  Pieces got;
  {
    LineSource source(fd, block);
    std::string_view piece;
    while (source.next(&piece)) got.pieces.emplace_back(piece);
    EXPECT_TRUE(source.exhausted());
    EXPECT_EQ(source.error(), 0);
    got.long_line = source.saw_long_line();
    got.position = source.raw_position();
  }
  // The reading pass only counts the pieces, and must count the same.
  ::lseek(fd, 0, SEEK_SET);
  LineSource counting(fd, block);
  EXPECT_EQ(counting.count_pieces(), got.pieces.size()) << testing::PrintToString(bytes);
  EXPECT_TRUE(counting.exhausted());
  EXPECT_EQ(counting.saw_long_line(), got.long_line) << testing::PrintToString(bytes);
  EXPECT_EQ(counting.raw_position(), got.position) << testing::PrintToString(bytes);
  ::close(fd);
  return got;
}

TEST(LineSource, CutsPiecesAndFollowsTextRules) {
  const std::string a250(250, 'a'), b250(250, 'b'), c100(100, 'c');
  struct Case {
    std::string in;
    std::vector<std::string> want;
    bool long_line;
    std::uint64_t position;
  };
  const Case cases[] = {
      {"b\r\na\n", {"b", "a"}, false, 5},
      {"x\n\ny", {"x", "", "y"}, false, 4},  // empty line; last line without line end
      {"a\rb\r\r\n", {"a\rb\r"}, false, 6},  // only the CR before LF goes
      {"ab\x1a" "cd\n", {"ab"}, false, 2},
      {"\x1a" "abcd", {}, false, 0},
      {"ab\0cd\nef\n"s, {"ab", "ef"}, false, 9},  // a zero ends the piece's text
      {a250 + "\n", {a250}, false, 251},
      {a250, {a250}, false, 250},
      {a250 + b250 + c100 + "\n", {a250, b250, c100}, true, 601},
      {a250 + b250, {a250, b250}, true, 500},
      {a250 + "b\0b"s + b250, {a250, "b", "bbb"}, true, 503},  // a zero in a later piece
      {"", {}, false, 0},
      {"\n\n", {"", ""}, false, 2},
      {a250 + "\r\n" + "b", {a250, "b"}, false, 253},
      {a250 + "b", {a250, "b"}, true, 251},
  };
  testkit::ScratchDir dir;
  for (std::size_t block : {1u, 2u, 7u, 4096u})  // small blocks put pieces across block edges
    for (const Case& c : cases) {
      Pieces got = read_pieces(dir, c.in, block);
      EXPECT_EQ(got.pieces, c.want) << testing::PrintToString(c.in) << " block " << block;
      EXPECT_EQ(got.long_line, c.long_line) << testing::PrintToString(c.in);
      EXPECT_EQ(got.position, c.position) << testing::PrintToString(c.in) << " block " << block;
    }
}

// Line lengths around the piece limit at every distance from a 64-byte
// boundary, so the counting that looks at 64 bytes at a time meets line
// ends in each position of its words and long lines at each block edge.
TEST(LineSource, CountsWhatItCutsOnLongMixedInput) {
  // Every 97th line is 240 + up to `spread` - 1 bytes long.
  auto make = [](std::size_t spread) {
    std::string in;
    unsigned x = 1;
    for (int i = 0; i < 3000; ++i) {
      x = x * 1103515245 + 12345;
      const std::size_t len = i % 97 == 0 ? 240 + x % spread : (x >> 8) % 70;
      in.append(len, static_cast<char>('a' + i % 26));
      in += (x >> 20) % 5 == 0 ? "\r\n" : "\n";
    }
    return in;
  };
  testkit::ScratchDir dir;
  const std::string with_long = make(30) + std::string(251, 'z');  // ends long, without LF
  const std::string all_short = make(11);
  for (std::size_t block : {63u, 64u, 200u, 4096u, 65536u}) {
    Pieces got = read_pieces(dir, with_long, block);
    EXPECT_TRUE(got.long_line);
    EXPECT_EQ(got.position, with_long.size());
    EXPECT_FALSE(read_pieces(dir, all_short, block).long_line);
  }
}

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

TEST(Progress, PercentInHundredths) {
  struct Case {
    std::uint64_t done, total, want;
  };
  const Case cases[] = {
      {0, 0, 10000},     {5, 4, 10000},  // nothing to do, or past the estimate: 100.00
      {0, 5, 0},         {1, 3, 3333},  {5, 5, 10000},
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
  now = 256;
  EXPECT_FALSE(progress.due());
  now = 257;
  EXPECT_TRUE(progress.due());
}

// A read that fails after the reading pass must not pass for the end of
// the input: the groups stop with the system error for the source.
TEST(RunGroups, ReadFailureIsReportedNotTakenAsEnd) {
  testkit::ScratchDir dir;
  int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);  // read() fails with EISDIR
  ASSERT_GE(fd, 0);
  Recorder console;
  RunState state{Progress(console, [] { return std::uint64_t{0}; }), Counters{}};
  state.counters.total_lines = 10;
  Order order(0, false, false, 1);
  PassSettings settings{order, false, 1 << 20, kChunkMark, 100, "names.txt"};
  testkit::write_file(dir.file("out"), "");
  int out_fd = ::open(dir.file("out").c_str(), O_WRONLY);
  LineSource source(fd);
  LineOutput dest(out_fd, "out"), tmp(out_fd, "LINORD.TMP");
  GroupsResult result = run_groups(settings, state, source, dest, tmp, [](std::uint64_t) { return 0; });
  EXPECT_EQ(result.outcome.failure, Failure::kRead);
  report(result.outcome, console);
  EXPECT_EQ(console.out, "\rPass 1/2    0.00%  (0 lines, 0 bytes) \n");
  EXPECT_EQ(console.err, " names.txt: " + std::to_string(EISDIR) + "\n");
  ::close(fd);
  ::close(out_fd);
}

}  // namespace
}  // namespace linord
