#include "linord/split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "linord/groups.h"
#include "linord/test_console.h"
#include "linord/third_pass.h"
#include "linord/workfiles.h"
#include "testkit/testkit.h"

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
  const Case cases[] = {{0, 0, 0},    {0, 1, 4},    {0, 'a', 4},  {0, 'b', 10},
                        {0, 'c', 10}, {0, 'd', 13}, {0, 256, 13}, {1, 0, 13},
                        {1, 'b', 13}, {1, 'c', 20}, {1, 256, 20}};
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

TEST(SplitThirdPass, OnlyWhereTheClassesDecideAndTwoThreadsMay) {
  struct Case {
    int column;
    bool delete_same;
    unsigned threads;
    bool want;
  };
  const Case cases[] = {
      {0, false, 2, true},  {0, false, 4, true},
      {0, false, 1, false}, {3, false, 2, false},  // a sort column: the first byte decides nothing
      {0, true, 2, false},                         // /D: a repeat must meet its copy in one merge
  };
  for (const Case& c : cases) {
    const Order order(c.column, false, false, false);
    const PassSettings settings{order, c.delete_same, 1, kChunkMark, 0, "src", c.threads};
    EXPECT_EQ(classes_split_third_pass(settings), c.want)
        << "column " << c.column << " /D " << c.delete_same << " threads " << c.threads;
  }
}

// Two segments: the first holds classes 0, 'a' and 'c' (13 bytes), the
// second class 'b' (7 bytes).
SegmentClasses two_segments() {
  SegmentClasses classes;
  classes.begin_segment(0);
  classes.line(0, 0);
  classes.line('a', 4);
  classes.line('c', 10);
  classes.end_segment(13);
  classes.begin_segment(13);
  classes.line('b', 13);
  classes.end_segment(20);
  return classes;
}

TEST(PlanSplit, CutsWhereTheHalvesComeClosest) {
  testkit::ScratchDir dir;
  dir.write("out", "");
  const int fd = ::open(dir.file("out").c_str(), O_WRONLY);
  LineOutput dest(fd, "out");
  const SegmentClasses classes = two_segments();
  SplitPlan plan;
  ASSERT_TRUE(plan_split(&classes, {13, 20}, dest, &plan));
  // Below 'b': 4 + 6 bytes, from 'b' on: 7 + 3.
  ASSERT_EQ(plan.lower.size(), 2u);
  ASSERT_EQ(plan.upper.size(), 2u);
  EXPECT_EQ(plan.lower[0].begin, 0u);
  EXPECT_EQ(plan.lower[0].end, 10u);
  EXPECT_EQ(plan.lower[1].begin, 13u);
  EXPECT_EQ(plan.lower[1].end, 13u);
  EXPECT_EQ(plan.upper[0].begin, 10u);
  EXPECT_EQ(plan.upper[0].end, 13u);
  EXPECT_EQ(plan.upper[1].begin, 13u);
  EXPECT_EQ(plan.upper[1].end, 20u);
  EXPECT_EQ(plan.lower_bytes, 10u);
  EXPECT_EQ(plan.upper_bytes, 10u);
  EXPECT_EQ(plan.upper_offset, 10u);
  ::close(fd);
}

TEST(PlanSplit, RefusesWhatItCannotPlaceOrTrust) {
  testkit::ScratchDir dir;
  dir.write("out", "");
  const SegmentClasses classes = two_segments();
  SegmentClasses one_class;
  one_class.begin_segment(0);
  one_class.line('b', 0);
  one_class.end_segment(20);
  struct Case {
    const char* what;
    const SegmentClasses* classes;
    std::vector<std::uint64_t> ends;
    const char* path;
    int flags;
    bool written;  // a line already went to the destination
  };
  const std::string out = dir.file("out");
  const Case cases[] = {
      {"no notes", nullptr, {13, 20}, out.c_str(), O_WRONLY, false},
      {"notes of other segments", &classes, {13, 21}, out.c_str(), O_WRONLY, false},
      {"one half empty", &one_class, {20}, out.c_str(), O_WRONLY, false},
      {"appending", &classes, {13, 20}, out.c_str(), O_WRONLY | O_APPEND, false},
      {"no regular file", &classes, {13, 20}, "/dev/null", O_WRONLY, false},
      {"written to", &classes, {13, 20}, out.c_str(), O_WRONLY, true},
  };
  for (const Case& c : cases) {
    const int fd = ::open(c.path, c.flags);
    ASSERT_GE(fd, 0) << c.what;
    LineOutput dest(fd, "out");
    if (c.written) dest.write_line("a");
    SplitPlan plan;
    EXPECT_FALSE(plan_split(c.classes, c.ends, dest, &plan)) << c.what;
    ::close(fd);
  }
}

// Files may grow to `bytes` only; a write past that fails with EFBIG
// instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  bool ok() const { return ok_; }

 private:
  struct rlimit saved_;
  void (*old_handler_)(int);
  bool ok_ = false;
};

// The third pass split in two, on two threads and on one, meets a full
// disk in its lower half or in its upper half. Either way it fails as one
// merge would: a write failure of the destination, which then holds the
// start of the sorted lines and nothing of the upper half beyond a gap.
TEST(SplitMerge, FullDiskInEitherHalfLeavesTheStartOfTheResult) {
  std::mt19937 rnd(9);
  std::vector<std::string> lines;
  std::string in;
  for (int i = 0; i < 20000; ++i) {
    std::string line(1 + rnd() % 12, ' ');
    for (char& ch : line) ch = static_cast<char>('a' + rnd() % 26);
    in += line + "\n";
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string want;
  for (const std::string& line : lines) want += line + "\r\n";
  for (unsigned threads : testkit::thread_counts())
    for (bool in_upper : {false, true}) {
      const std::string at =
          std::to_string(threads) + (in_upper ? " threads, upper half" : " threads, lower half");
      testkit::ScratchDir dir;
      dir.write("in.txt", in);
      dir.write("out.txt", "");
      const Order order(0, false, false, false);
      // One chunk per group: the lines go through the work files.
      const PassSettings settings{order, false, 1, kChunkMark, in.size(), "in.txt", threads};
      Recorder console;
      RunState state{Progress(console, [] { return std::uint64_t{0}; }), Counters{}};
      state.counters.total_lines = lines.size();
      WorkFiles work(dir.path());
      int err = 0;
      ASSERT_EQ(work.open(&err), WorkFiles::OpenFailure::kNone);
      const int src_fd = ::open(dir.file("in.txt").c_str(), O_RDONLY);
      const int out_fd = ::open(dir.file("out.txt").c_str(), O_WRONLY);
      LineSource source(src_fd);
      LineOutput dest(out_fd, "out.txt"), tmp(work.tmp_fd(), kTmpName);
      SegmentClasses classes;
      GroupsOutcome groups = run_groups(
          settings, state, source, dest, [&tmp](Outcome*) { return &tmp; },
          [&work](std::uint64_t end) { return work.append_segment_end(end); }, &classes);
      ASSERT_FALSE(groups.outcome.failed()) << at;
      ASSERT_TRUE(groups.spilled) << at;
      ASSERT_TRUE(tmp.flush());
      ASSERT_EQ(work.close_tmp(), 0);
      ASSERT_EQ(work.close_sek(), 0);

      std::vector<std::uint64_t> ends;
      ASSERT_FALSE(read_segment_ends(work, &ends).failed());
      SplitPlan plan;
      ASSERT_TRUE(plan_split(&classes, ends, dest, &plan)) << at;
      const std::uint64_t limit =
          in_upper ? plan.upper_offset + plan.upper_bytes / 2 : plan.lower_bytes / 2;
      MergeOutcome merged;
      {
        FileSizeLimit full(limit);
        ASSERT_TRUE(full.ok());
        merged = merge_segments(settings, state, work, dest, &classes);
      }
      EXPECT_EQ(merged.outcome.failure, Failure::kWrite) << at;
      EXPECT_EQ(merged.outcome.name, "out.txt") << at;
      EXPECT_EQ(merged.outcome.error, EFBIG) << at;
      const std::string out = dir.read("out.txt");
      EXPECT_LE(out.size(), in_upper ? plan.lower_bytes : limit) << at;
      EXPECT_TRUE(want.compare(0, out.size(), out) == 0) << at << ": no start of the result";
      ::close(src_fd);
      ::close(out_fd);
    }
}

}  // namespace
}  // namespace linord
