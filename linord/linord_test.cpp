#include "linord/linord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <fcntl.h>

#include "linord/workfiles.h"
#include "linord/test_console.h"
#include "testkit/testkit.h"

namespace linord {
namespace {

TEST(ParseArgs, SwitchesFilesAndDefaults) {
  struct Case {
    std::vector<std::string> args;
    std::string source, destination;
    int column;
    bool ignore_case, kamenicky, delete_same, reverse;
  };
  const Case cases[] = {
      {{"notes.txt"}, "notes.txt", "notes.txt.srt", 0, false, false, false, false},
      {{"data.txt"}, "data.txt", "data.txt.srt", 0, false, false, false, false},
      {{"/r", "a.txt", "/I", "b.txt"}, "a.txt", "b.txt", 0, true, false, false, true},
      {{"/R", "/r", "x"}, "x", "x.srt", 0, false, false, false, true},
      {{"/dxyz", "/k", "x"}, "x", "x.srt", 0, false, true, true, false},
      {{"/+", "x"}, "x", "x.srt", 0, false, false, false, false},
      {{"/+x", "x"}, "x", "x.srt", 0, false, false, false, false},
      {{"/+0", "x"}, "x", "x.srt", 0, false, false, false, false},
      {{"/+12abc", "x"}, "x", "x.srt", 12, false, false, false, false},
      {{"/+3", "x", "/+7"}, "x", "x.srt", 7, false, false, false, false},
      {{"/+ +5", "x"}, "x", "x.srt", 5, false, false, false, false},
      {{"/+-3", "x"}, "x", "x.srt", 0, false, false, false, false},
      {{"/+99999999999", "x"}, "x", "x.srt", 2147483647, false, false, false, false},
      {{"/Q", "/", "x"}, "x", "x.srt", 0, false, false, false, false},
      {{"/home/u/names.txt"},
       "/home/u/names.txt",
       "/home/u/names.txt.srt",
       0,
       false,
       false,
       false,
       false},
      {{"/./x", "/tmp/y"}, "/./x", "/tmp/y", 0, false, false, false, false},
      {{"*.txt"}, "*.txt", "*.txt.srt", 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    ParseResult r = parse_args(c.args);
    ASSERT_EQ(r.kind, ParseResult::Kind::kOk) << testing::PrintToString(c.args);
    const Settings& s = r.settings;
    EXPECT_EQ(s.source, c.source) << testing::PrintToString(c.args);
    EXPECT_EQ(s.destination, c.destination) << testing::PrintToString(c.args);
    EXPECT_EQ(s.column, c.column) << testing::PrintToString(c.args);
    EXPECT_EQ(s.ignore_case, c.ignore_case) << testing::PrintToString(c.args);
    EXPECT_EQ(s.kamenicky, c.kamenicky) << testing::PrintToString(c.args);
    EXPECT_EQ(s.delete_same, c.delete_same) << testing::PrintToString(c.args);
    EXPECT_EQ(s.reverse, c.reverse) << testing::PrintToString(c.args);
  }
}

TEST(ParseArgs, Refusals) {
  using Kind = ParseResult::Kind;
  EXPECT_EQ(parse_args({}).kind, Kind::kShowUsage);
  EXPECT_EQ(parse_args({"/D"}).kind, Kind::kNoFile);
  EXPECT_EQ(parse_args({"/D", "/"}).kind, Kind::kNoFile);
  ParseResult r = parse_args({"a", "/x", "b", "c", "d"});
  EXPECT_EQ(r.kind, Kind::kExtraFile);
  EXPECT_EQ(r.extra_file, "c");
}

TEST(Summary, NamesFilesAndSwitches) {
  Settings s;
  s.source = "a.txt";
  s.destination = "b.txt";
  s.column = 3;
  s.ignore_case = true;
  s.reverse = true;
  EXPECT_EQ(format_summary(s),
            " Input: a.txt  Output: b.txt  Sort column: 3\n"
            "  Ignore case: YES    Delete same lines: NO \n"
            "Reverse order: YES  Code page kamenicky: NO \n");
}

struct Console {
  bool failed;  // the outcome says the run failed
  std::string out, err;
};

// Runs a sort in `dir` with a clock that never advances, so the console
// shows exactly the progress lines that do not depend on timing.
// A budget of 1 byte makes every group a single chunk.
Console sort_in(const testkit::ScratchDir& dir, std::vector<std::string> args,
                std::uint64_t budget = kAutoBudget, std::size_t chunk_mark = kChunkMark,
                unsigned threads = usable_cpus()) {
  ParseResult parsed = parse_args(args);
  Settings s = parsed.settings;
  if (s.source[0] != '/') s.source = dir.file(s.source);
  if (s.destination[0] != '/') s.destination = dir.file(s.destination);
  Recorder console;
  RunEnv env;
  const Consoles& consoles = console;
  env.console = &consoles;
  env.clock = [] { return std::uint64_t{0}; };
  env.memory_budget = budget;
  env.chunk_mark = chunk_mark;
  env.threads = threads;
  env.work_dir = dir.path();
  Outcome outcome = run(s, env);
  report(outcome, console);
  return {outcome.failed(), console.out, console.err};
}

std::string numbered_lines(int count, int width, bool descending) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    char line[300];
    std::snprintf(line, sizeof line, "%0*d\n", width, descending ? count - 1 - i : i);
    text += line;
  }
  return text;
}

TEST(Run, SeveralGroupsGoThroughTheWorkFiles) {
  testkit::ScratchDir dir;
  // 96-byte lines fill a chunk with 646 of them; one chunk per group
  // gives three groups.
  dir.write("in.txt", numbered_lines(1500, 96, true));
  Console r = sort_in(dir, {"in.txt", "out.txt"}, 1);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(dir.read("out.txt"), testkit::crlf(numbered_lines(1500, 96, false)));
  EXPECT_FALSE(dir.exists("LINORD.TMP"));
  EXPECT_FALSE(dir.exists("LINORD.SEK"));
  EXPECT_NE(r.out.find("\rPass 1/2   43.06%  (646 lines, 63308 bytes) \rPass 2/3    0.00%"),
            std::string::npos)
      << r.out;
  const std::string tail =
      "\rPass 2/3  100.00%  (1500 lines, 147000 bytes) done.\n"
      "\rPass 3/3    0.00%  (0 lines, 0 bytes) "
      "\rPass 3/3  100.00%  (1500 lines, 147000 bytes) done.\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

TEST(Run, DeleteSameLinesAcrossGroups) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  const Case cases[] = {
      {{"in.txt", "out.txt", "/D"}, "a\nb\ndup\n"},
      {{"in.txt", "out.txt"}, "a\nb\ndup\ndup\ndup\n"},
      {{"in.txt", "out.txt", "/D", "/R"}, "dup\nb\na\n"},
  };
  for (const Case& c : cases) {
    testkit::ScratchDir dir;
    dir.write("in.txt", "dup\nb\ndup\na\ndup\n");
    Console r = sort_in(dir, c.args, 1, 0);  // one line per chunk, one chunk per group
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(dir.read("out.txt"), testkit::crlf(c.want)) << testing::PrintToString(c.args);
    EXPECT_NE(r.out.find("Pass 3/3"), std::string::npos);
  }
}

// A destination that cannot take the lines fails in the third pass. The
// work files go with the run when the source still holds every line; from
// a pipe, whose lines exist nowhere else now, they stay as written.
// The lines of a stream exist nowhere else once it is read: a failed run
// moves them to a file of their own and says where, as its last message;
// the work files go in every case.
TEST(Run, FailedWriteInThirdPassKeepsTheLinesOnlyForAStream) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const std::string in = "c\nb\nline with CR\r\r\n";
  for (bool from_pipe : {false, true}) {
    testkit::ScratchDir dir;
    std::string source = "in.txt";
    int fds[2] = {-1, -1};
    if (from_pipe) {
      ASSERT_EQ(::pipe(fds), 0);
      ASSERT_EQ(::write(fds[1], in.data(), in.size()), static_cast<ssize_t>(in.size()));
      ::close(fds[1]);
      source = "/proc/self/fd/" + std::to_string(fds[0]);
    } else {
      dir.write("in.txt", in);
    }
    Console r = sort_in(dir, {source, "/dev/full"}, 1, 0);
    if (from_pipe) ::close(fds[0]);
    EXPECT_TRUE(r.failed);
    const std::string kept_name = "LINORD-" + std::to_string(::getpid()) + ".txt";
    const std::string tail = "\nCan't write to /dev/full\n" +
                             (from_pipe ? "The lines read so far are kept, sorted in parts, in " +
                                              dir.file(kept_name) + ".\n"
                                        : std::string());
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_EQ(r.err.substr(r.err.find('/')),
              "/dev/full: " + std::string(std::strerror(ENOSPC)) + "\n");
    EXPECT_FALSE(dir.exists("LINORD.TMP"));
    EXPECT_FALSE(dir.exists("LINORD.SEK"));
    if (!from_pipe) {
      EXPECT_FALSE(dir.exists(kept_name));
      continue;
    }
    EXPECT_EQ(dir.read(kept_name), "c\r\nb\r\nline with CR\r\r\n");
    // A second failure in the same process keeps its lines beside the first.
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], in.data(), in.size()), static_cast<ssize_t>(in.size()));
    ::close(fds[1]);
    r = sort_in(dir, {"/proc/self/fd/" + std::to_string(fds[0]), "/dev/full"}, 1, 0);
    ::close(fds[0]);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(dir.read(kept_name), "c\r\nb\r\nline with CR\r\r\n");
    EXPECT_EQ(dir.read("LINORD-" + std::to_string(::getpid()) + "-1.txt"),
              "c\r\nb\r\nline with CR\r\r\n");
  }
}

// The third pass may give back what it has read of the work file, but not
// when that file is all that is left of a stream: here the merge has read
// every segment to its end when the destination fails, and the kept file
// still holds every line.
TEST(Run, FailedThirdPassOfAStreamKeepsEveryByte) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  testkit::ScratchDir dir;
  // Three groups of about 64 KB, whose sorted lines fit the output's
  // buffer: nothing reaches the destination before every line is read.
  const std::string in = numbered_lines(3000, 60, true);
  int fds[2] = {-1, -1};
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_GE(::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20), static_cast<int>(in.size()));
  ASSERT_EQ(::write(fds[1], in.data(), in.size()), static_cast<ssize_t>(in.size()));
  ::close(fds[1]);
  Console r = sort_in(dir, {"/proc/self/fd/" + std::to_string(fds[0]), "/dev/full"}, 1);
  ::close(fds[0]);
  EXPECT_TRUE(r.failed);
  const std::string kept_name = "LINORD-" + std::to_string(::getpid()) + ".txt";
  ASSERT_TRUE(dir.exists(kept_name)) << r.out;
  const std::string kept = dir.read(kept_name);
  std::string want = in;
  for (std::size_t at = 0; (at = want.find('\n', at)) != std::string::npos; at += 2)
    want.insert(at, 1, '\r');
  ASSERT_EQ(kept.size(), want.size());
  EXPECT_EQ(kept.find('\0'), std::string::npos);
  // Sorted in parts: each group's lines, ascending.
  EXPECT_NE(kept.substr(0, 62), want.substr(0, 62));
  auto lines_of = [](const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
      lines.push_back(text.substr(at, nl + 1 - at));
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  EXPECT_TRUE(lines_of(kept) == lines_of(want));
}

TEST(Run, ChunkEndingAtTheMarkAndEmptyLastGroup) {
  // 257 lines of 248 bytes: the 257th record crosses the 64512 mark, so the
  // chunk stops before a read meets the end and the next chunk is empty.
  std::string in, want;
  for (int i = 0; i < 257; ++i) {
    char tail[16];  // room for any int, which the compiler cannot rule out
    std::snprintf(tail, sizeof tail, "%03d\n", 256 - i);
    in += std::string(245, 'x') + tail;
    std::snprintf(tail, sizeof tail, "%03d\n", i);
    want += std::string(245, 'x') + tail;
  }
  for (std::uint64_t budget : {kAutoBudget, std::uint64_t{1}}) {
    testkit::ScratchDir dir;
    dir.write("in.txt", in);
    Console r = sort_in(dir, {"in.txt"}, budget);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(dir.read("in.txt.srt"), testkit::crlf(want)) << budget;
    EXPECT_EQ(r.out.find("Pass 3/3") != std::string::npos, budget == 1) << r.out;
  }
}

TEST(Run, MergesMoreThan16350Segments) {
  testkit::ScratchDir dir;
  dir.write("in.txt", numbered_lines(16400, 5, true));
  Console r = sort_in(dir, {"in.txt", "out.txt"}, 1, 0);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(dir.read("out.txt"), testkit::crlf(numbered_lines(16400, 5, false)));
  EXPECT_EQ(r.out.find("Error"), std::string::npos);
}

// The lines of `text`, each ended by CR LF there, as views into it.
std::vector<std::string_view> split_crlf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find("\r\n", pos);
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// Sorts `lines` under the switches `sw` and checks that the output is the
// input's lines (once each under /D), every neighbouring pair in order.
// The lines are compared as views: in the sanitizer builds the test code
// runs unoptimised, where sorting strings would cost more than the run.
void expect_sorted_run(const std::vector<std::string>& lines, const std::vector<std::string>& sw,
                       std::uint64_t budget, unsigned threads) {
  std::string in;
  for (const std::string& line : lines) in.append(line).push_back('\n');
  testkit::ScratchDir dir;
  dir.write("in.txt", in);
  std::vector<std::string> args = {"in.txt", "out.txt"};
  args.insert(args.end(), sw.begin(), sw.end());
  Console r = sort_in(dir, args, budget, kChunkMark, threads);
  ASSERT_FALSE(r.failed);
  EXPECT_EQ(r.out.find("Pass 3/3") != std::string::npos, budget == 1);
  const Settings s = parse_args(args).settings;
  const Order order(s.column, s.ignore_case, s.kamenicky, s.reverse);
  const std::string out = dir.read("out.txt");
  std::vector<std::string_view> got = split_crlf(out);
  for (std::size_t i = 1; i < got.size(); ++i)
    ASSERT_LE(order.compare_lines(got[i - 1], got[i]), s.delete_same ? -1 : 0)
        << testing::PrintToString(sw) << " at line " << i << ", " << threads << " threads";
  std::vector<std::string_view> want(lines.begin(), lines.end());
  std::sort(want.begin(), want.end());
  if (s.delete_same) want.erase(std::unique(want.begin(), want.end()), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_TRUE(got == want) << testing::PrintToString(sw) << ", " << threads << " threads";
}

std::vector<std::string> random_lines(int count, std::size_t max_length,
                                      std::string_view alphabet) {
  std::mt19937 rnd(11);
  std::vector<std::string> lines;
  for (int n = 0; n < count; ++n) {
    std::string line(rnd() % (max_length + 1), ' ');
    for (char& ch : line) ch = alphabet[rnd() % alphabet.size()];
    lines.push_back(line);
  }
  return lines;
}

// Groups large enough for the bucket sort, in one group and in two, under
// each switch, on one thread and on two (where the bucket sort has a
// helper and the third pass may split).
TEST(Run, LargeGroupsComeOutInOrderUnderEverySwitch) {
  const std::string alphabet = std::string("abAB_ 9") + "\x80\x84\x87\x8E\xA0\xFF";
  const std::vector<std::string> lines = random_lines(20000, 8, alphabet);
  const std::vector<std::vector<std::string>> switches = {
      {}, {"/R"}, {"/I"}, {"/K"}, {"/K", "/I", "/R"}, {"/+2"}, {"/D"}, {"/D", "/R", "/K"}};
  for (unsigned threads : testkit::thread_counts())
    for (const auto& sw : switches)
      for (std::uint64_t budget : {kAutoBudget, std::uint64_t{1}})
        expect_sorted_run(lines, sw, budget, threads);
}

// A large group of lines that share long beginnings, so its buckets are
// split by more than one prefix byte and sorted by key bytes far into the
// lines, with many copies of one line among them.
TEST(Run, LargeGroupWithSharedBeginningsComesOutInOrder) {
  std::vector<std::string> lines = random_lines(150000, 12, std::string("aA_b") + "\x80\x84");
  for (std::size_t i = 0; i < lines.size(); i += 2) lines[i].insert(0, "aaaa");
  for (std::size_t i = 1; i < lines.size(); i += 6) lines[i].insert(0, std::string(40, 'b'));
  for (std::size_t i = 3; i < lines.size(); i += 10) lines[i] = "bbbb";
  std::vector<std::vector<std::string>> switches = {
      {}, {"/K", "/I", "/R"}, {"/D", "/+3"}, {"/D", "/I"}};
  // The threads hand over buckets alike whatever the switches: under the
  // thread checker, plain and /D with a column stand for the rest.
  if (testkit::kThreadChecked) switches = {switches[0], switches[2]};
  for (const auto& sw : switches)
    for (unsigned threads : testkit::thread_counts())
      expect_sorted_run(lines, sw, kAutoBudget, threads);
}

// A large group meets a full disk while it is written bucket by bucket,
// with the later buckets still being sorted (on two threads, by the
// helper): the run fails with the destination's reason.
TEST(Run, FullDiskWhileTheBucketsAreSortedFails) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  std::string in;
  for (const std::string& line : random_lines(150000, 12, "abcAB_9"))
    in.append(line).push_back('\n');
  for (unsigned threads : testkit::thread_counts()) {
    testkit::ScratchDir dir;
    dir.write("in.txt", in);
    Console r = sort_in(dir, {"in.txt", "/dev/full"}, kAutoBudget, kChunkMark, threads);
    EXPECT_TRUE(r.failed) << threads << " threads";
    const std::string tail = "\nCan't write to /dev/full\n";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << threads << " threads";
    EXPECT_EQ(r.out.find("Pass 3"), std::string::npos);
    EXPECT_EQ(r.err.substr(r.err.find('/')),
              "/dev/full: " + std::string(std::strerror(ENOSPC)) + "\n");
  }
}

TEST(Run, SameFileKeepsEveryLineThroughWorkFiles) {
  testkit::ScratchDir dir;
  dir.write("f.txt", "c\nb\na\n");
  Console r = sort_in(dir, {"f.txt", "f.txt"}, 1, 0);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(dir.read("f.txt"), "a\r\nb\r\nc\r\n");
}

// While a run holds the work files, a run whose lines fit in memory never
// needs them and sorts as usual; one that needs them is told they are in
// use once it knows, and leaves them and its destination alone.
TEST(Run, SecondRunLeavesTheWorkFilesOfARunInProgress) {
  testkit::ScratchDir dir;
  dir.write("in.txt", "b\na\n");
  WorkFiles first(dir.path());
  int err = 0;
  ASSERT_EQ(first.open(&err), WorkFiles::OpenFailure::kNone);
  ASSERT_EQ(first.append_segment_end(7), 0);
  ASSERT_EQ(write(first.tmp_fd(), "segment", 7), 7);

  Console r = sort_in(dir, {"in.txt", "small.txt"});
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(dir.read("small.txt"), "a\r\nb\r\n");
  // One line per chunk and per group: these lines need the work files.
  r = sort_in(dir, {"in.txt"}, 1, 0);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.out.substr(r.out.rfind('\r')),
            "\rPass 1/2   50.00%  (1 lines, 3 bytes) \n" + std::string(kWorkFilesBusy));
  EXPECT_FALSE(dir.exists("in.txt.srt")) << "a busy run touches no file";
  EXPECT_EQ(dir.read("LINORD.TMP"), "segment");
  EXPECT_EQ(dir.read("LINORD.SEK"), std::string("\7\0\0\0", 4));
  EXPECT_EQ(testkit::names_in(dir.path()),
            (std::vector<std::string>{"LINORD.SEK", "LINORD.TMP", "in.txt", "small.txt"}));

  first.remove();  // the first run ends; now the files are free
  r = sort_in(dir, {"in.txt"}, 1, 0);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(dir.read("in.txt.srt"), "a\r\nb\r\n");
}

}  // namespace
}  // namespace linord
