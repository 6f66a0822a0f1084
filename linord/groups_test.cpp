#include "linord/groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "linord/linord.h"
#include "linord/test_console.h"
#include "linord/test_order.h"
#include "testkit/testkit.h"

namespace linord {
namespace {

// A read that fails after the reading pass must not pass for the end of
// the input: the groups stop with the system error for the source.
TEST(RunGroups, ReadFailureIsReportedNotTakenAsEnd) {
  testkit::ScratchDir dir;
  int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);  // read() fails with EISDIR
  ASSERT_GE(fd, 0);
  Recorder console;
  RunState state{Progress(console, [] { return std::uint64_t{0}; }), Counters{}};
  state.counters.total_lines = 10;
  Order order(0, false, false, false);
  PassSettings settings{order, false, 1 << 20, kChunkMark, 100, "names.txt"};
  testkit::write_file(dir.file("out"), "");
  int out_fd = ::open(dir.file("out").c_str(), O_WRONLY);
  LineSource source(fd);
  LineOutput dest(out_fd, "out");
  GroupsOutcome result = run_groups(
      settings, state, source, dest, [](Outcome*) { return nullptr; },
      [](std::uint64_t) { return 0; });
  EXPECT_EQ(result.outcome.failure, Failure::kRead);
  report(result.outcome, console);
  EXPECT_EQ(console.out, "\rPass 1/2    0.00%  (0 lines, 0 bytes) \n");
  EXPECT_EQ(console.err, " names.txt: " + std::string(std::strerror(EISDIR)) + "\n");
  ::close(fd);
  ::close(out_fd);
}

// Lines over a few bytes of every kind the orders treat apart (cases,
// kamenicky letters, bytes above them), in buckets of every size: many
// short ones, some repeated, and many that share long starts of a few
// stems, so that one bucket holds a large share of the group, and a few
// of nearly full length.
std::vector<std::string> bucket_lines() {
  std::mt19937 rnd(29);
  const std::string alphabet = std::string("aAbB_ 9") + "\x80\x84\x87\x8E\xA0\xFF";
  auto text = [&](std::size_t max_length) {
    std::string t(rnd() % (max_length + 1), ' ');
    for (char& ch : t) ch = alphabet[rnd() % alphabet.size()];
    return t;
  };
  std::vector<std::string> lines, stems;
  for (int i = 0; i < 80000; ++i) lines.push_back(text(9));
  for (int i = 0; i < 4; ++i) stems.push_back("st" + text(60) + "em");
  for (int i = 0; i < 30000; ++i) {
    const std::string& stem = stems[rnd() % stems.size()];
    lines.push_back(stem.substr(0, 2 + rnd() % (stem.size() - 1)) + text(6));
  }
  for (int i = 0; i < 300; ++i) lines.push_back("zz" + text(240));  // a small bucket of long lines
  for (int i = 0; i < 5000; ++i) lines.push_back(lines[rnd() % lines.size()]);
  std::shuffle(lines.begin(), lines.end(), rnd);
  return lines;
}

// The output of lines so sorted: each once under /D, every line ending in
// CR LF.
std::string output_of(const std::vector<std::string_view>& sorted, bool delete_same) {
  std::size_t size = 0;
  for (std::string_view line : sorted) size += line.size() + 2;
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (delete_same && i > 0 && sorted[i] == sorted[i - 1]) continue;
    out.append(sorted[i]).append("\r\n");
  }
  return out;
}

std::string sorted_output(const Order& order, const std::vector<std::string>& lines,
                          bool delete_same) {
  return output_of(sorted_views(order, lines), delete_same);
}

struct GroupsRun {
  Outcome outcome;
  std::string out, work, console;
  std::vector<std::uint64_t> class_starts;  // of every segment, when spilled
};

// Passes 1 and 2 over `lines` as run_groups makes them, with a clock that
// moves 300 ms at every look, so that pass 2 redraws its progress line at
// every chance it has. A budget too small for the lines sends the groups
// to a work file, noting their classes.
GroupsRun sort_groups(const std::vector<std::string>& lines, const Order& order, bool delete_same,
                      unsigned threads, std::size_t output_limit,
                      std::uint64_t budget = std::uint64_t{1} << 30,
                      const char* out_path = nullptr) {
  testkit::ScratchDir dir;
  std::string input;
  for (const std::string& line : lines) input.append(line).push_back('\n');
  dir.write("in", input);
  dir.write("out", "");
  dir.write("work", "");
  const int in_fd = ::open(dir.file("in").c_str(), O_RDONLY);
  const int out_fd = ::open(out_path ? out_path : dir.file("out").c_str(), O_WRONLY);
  const int work_fd = ::open(dir.file("work").c_str(), O_WRONLY);
  EXPECT_TRUE(in_fd >= 0 && out_fd >= 0 && work_fd >= 0);
  Recorder console;
  std::uint64_t now = 0;
  RunState state{Progress(console, [&now] { return now += 300; }), Counters{}};
  state.counters.total_lines = lines.size();
  PassSettings settings{order, delete_same, budget, kChunkMark, input.size(), "in", threads};
  settings.bucket_output_limit = output_limit;
  SegmentClasses classes;
  GroupsRun run;
  {
    LineSource source(in_fd);
    LineOutput dest(out_fd, "out"), work(work_fd, "work");
    GroupsOutcome result = run_groups(
        settings, state, source, dest, [&work](Outcome*) { return &work; },
        [](std::uint64_t) { return 0; }, &classes);
    run.outcome = result.outcome;
    if (!result.outcome.failed()) {
      EXPECT_TRUE(dest.flush() && work.flush());
    }
    if (result.spilled) {
      EXPECT_TRUE(classes.usable());
      for (std::size_t seg = 0; seg < classes.segments(); ++seg)
        for (unsigned rank = 0; rank <= SegmentClasses::kClasses; ++rank)
          run.class_starts.push_back(classes.start(seg, rank));
    }
  }
  for (int fd : {in_fd, out_fd, work_fd}) ::close(fd);
  run.out = dir.read("out");
  run.work = dir.read("work");
  run.console = console.out;
  return run;
}

constexpr std::size_t kWhateverFits = static_cast<std::size_t>(-1);

// Under the thread checker the two threads' handing over of buckets and
// buffers takes the same roads whatever the order and column: a few
// orders that differ in how buckets split and what is built stand for
// them all.

// Every order, column and switch writes the group as the order sorts its
// lines, on one thread and on two, with the buckets' bytes built by the
// threads that sort them.
TEST(RunGroups, BuiltBucketsWriteWhatTheOrderSorts) {
  const std::vector<std::string> lines = bucket_lines();
  for (int column : {0, 3})
    for (int switches = 0; switches < 8; ++switches) {
      // Under the thread checker: plain, /I reverse and /D, no column.
      if (testkit::kThreadChecked && (column != 0 || (switches != 0 && switches != 5))) continue;
      const bool ignore_case = switches & 1, kamenicky = switches & 2, reverse = switches & 4;
      const Order order(column, ignore_case, kamenicky, reverse);
      const std::vector<std::string_view> sorted = sorted_views(order, lines);
      for (bool delete_same : {false, true}) {
        if (testkit::kThreadChecked && delete_same && switches != 0) continue;
        const std::string want = output_of(sorted, delete_same);
        for (unsigned threads : testkit::thread_counts()) {
          const GroupsRun run = sort_groups(lines, order, delete_same, threads, kWhateverFits);
          EXPECT_FALSE(run.outcome.failed());
          EXPECT_TRUE(run.out == want) << "column " << column << " switches " << switches
                                       << (delete_same ? " /D, " : ", ") << threads << " threads";
          EXPECT_TRUE(run.work.empty());
        }
      }
    }
}

// Buckets whose bytes may not be built ahead are written from their
// records: the same bytes, the same progress lines with the same counts,
// the same class starts in the work file. The limit refuses every bucket,
// or some: those too large at first sight, and the one of long lines,
// found too large halfway through.
TEST(RunGroups, BucketsNotBuiltWriteTheSame) {
  const std::vector<std::string> lines = bucket_lines();
  for (bool delete_same : {false, true})
    for (bool reverse : {false, true}) {
      // Under the thread checker, /D reverse stands for the rest.
      if (testkit::kThreadChecked && !(delete_same && reverse)) continue;
      const Order order(0, true, false, reverse);
      const std::string want = sorted_output(order, lines, delete_same);
      const GroupsRun built = sort_groups(lines, order, delete_same, 2, kWhateverFits);
      const GroupsRun some = sort_groups(lines, order, delete_same, 2, 16 << 10);
      const GroupsRun none = sort_groups(lines, order, delete_same, 2, 0);
      EXPECT_FALSE(built.outcome.failed() || some.outcome.failed() || none.outcome.failed());
      EXPECT_TRUE(built.out == want);
      EXPECT_TRUE(some.out == want);
      EXPECT_TRUE(none.out == want);
      EXPECT_EQ(built.console, none.console);
      EXPECT_EQ(some.console, none.console);
      // Twice the lines in two groups of about 1 MiB of records each,
      // through the work file, each noting its classes.
      std::vector<std::string> more = lines;
      for (const std::string& line : lines) more.push_back(line + "+");
      const std::uint64_t budget = 3 << 20;
      const GroupsRun spilled = sort_groups(more, order, delete_same, 2, kWhateverFits, budget);
      const GroupsRun spilled_none = sort_groups(more, order, delete_same, 2, 0, budget);
      EXPECT_FALSE(spilled.class_starts.empty());
      EXPECT_TRUE(spilled.work == spilled_none.work);
      EXPECT_EQ(spilled.class_starts, spilled_none.class_starts);
      EXPECT_EQ(spilled.console, spilled_none.console);
    }
}

// A full disk stops the group where it stops the writing of its lines one
// by one: the same failure, errno and console; the helper, stopped while
// it may wait for the writer, is joined before the group's memory goes.
TEST(RunGroups, FullDiskStopsBuiltBucketsAsTheLinesOneByOne) {
  const std::vector<std::string> lines = bucket_lines();
  const Order order(0, false, false, false);
  for (unsigned threads : testkit::thread_counts()) {
    const GroupsRun built = sort_groups(lines, order, false, threads, kWhateverFits,
                                        std::uint64_t{1} << 30, "/dev/full");
    const GroupsRun none =
        sort_groups(lines, order, false, threads, 0, std::uint64_t{1} << 30, "/dev/full");
    EXPECT_EQ(built.outcome.failure, Failure::kWrite);
    EXPECT_EQ(built.outcome.error, ENOSPC);
    EXPECT_EQ(built.outcome.name, "out");
    EXPECT_EQ(none.outcome.failure, Failure::kWrite);
    EXPECT_EQ(built.console, none.console);
  }
}

}  // namespace
}  // namespace linord
