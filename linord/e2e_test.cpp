// The real LINORD executable in a scratch folder: exact console bytes,
// exit statuses and files left on disk.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "testkit/small_tmpfs.h"
#include "testkit/testkit.h"

namespace {

using namespace std::string_literals;
using testkit::crlf;

const std::string kExe = LINORD_EXE;
const std::string kTitle = "\nTrevik soft: Sorting lines of file 1.03  (universal sort)\n";

std::string summary(const std::string& in, const std::string& out) {
  return " Input: " + in + "  Output: " + out +
         "  Sort column: 0\n  Ignore case: NO     Delete same lines: NO \n"
         "Reverse order: NO   Code page kamenicky: NO \n";
}

// Five lines, CR LF or LF alike, the last one without a line end, and the
// console of their sort up to the closing line of pass 2.
const std::string kFive = "e\nd\r\nc\nb\na";
const std::string kFiveUntilPass2 =
    "Reading source file... \rSource file size:  (5 lines, 10 bytes)\n"
    "\rPass 1/2    0.00%  (0 lines, 0 bytes) "
    "\rPass 1/2  100.00%  (5 lines, 15 bytes) done.\n"
    "\rPass 2/2    0.00%  (0 lines, 0 bytes) ";
const std::string kFiveSorted = "a\r\nb\r\nc\r\nd\r\ne\r\n";

// Single-group runs: every console byte, including the progress lines
// that do not depend on timing, and the destination.
TEST(LinordExe, SingleGroupRunsWithExactConsole) {
  struct Case {
    std::string in, console, sorted, warning;
  };
  const Case cases[] = {
      {kFive, kFiveUntilPass2 + "\rPass 2/2  100.00%  (5 lines, 15 bytes) done.\n", kFiveSorted,
       ""},
      {"\x1a"
       "dcba\n",  // no line before the end-of-text byte, yet longer than 3 bytes
       "Reading source file... \rSource file size:  (0 lines, 0 bytes)\n"
       "\rPass 1/2  100.00%  (0 lines, 0 bytes) "
       "\rPass 1/2  100.00%  (0 lines, 0 bytes) done.\n"
       "\rPass 2/2  100.00%  (0 lines, 0 bytes) "
       "\rPass 2/2  100.00%  (0 lines, 0 bytes) done.\n",
       "",
       "Warning: 5 bytes of notes.txt were not sorted (after its end byte 1A, or after a zero byte "
       "in a line).\n"},
  };
  for (const Case& c : cases) {
    testkit::ScratchDir dir;
    dir.write("notes.txt", c.in);
    auto r = dir.run(kExe, {"notes.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, crlf(kTitle + summary("notes.txt", "notes.txt.srt") + c.console));
    EXPECT_EQ(r.err, "    " + crlf(c.warning));  // one space with every progress line
    EXPECT_EQ(dir.read("notes.txt.srt"), c.sorted);
    EXPECT_FALSE(dir.exists("LINORD.TMP"));
    EXPECT_FALSE(dir.exists("LINORD.SEK"));
  }
}

TEST(LinordExe, SwitchesReachSummaryAndOrder) {
  testkit::ScratchDir dir;
  dir.write("a.txt", "b\nA\na\nB\n\n");
  auto r = dir.run(kExe, {"/r", "a.txt", "/I", "b.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(crlf(" Input: a.txt  Output: b.txt  Sort column: 0\n"
                            "  Ignore case: YES    Delete same lines: NO \n"
                            "Reverse order: YES  Code page kamenicky: NO \n")),
            std::string::npos)
      << r.out;
  EXPECT_EQ(dir.read("b.txt"), "b\r\nB\r\na\r\nA\r\n\r\n");
}

TEST(LinordExe, CommandLineRefusals) {
  const std::string usage =
      "\nUsage: LINORD srcfile [dstfile] [/D] [/R] [/I] [/K] [/+N]\n"
      "  srcfile = source unsorted file\n"
      "  dstfile = destination sorted file\n"
      "Switches (not case sensitive):\n"
      "  /D .... delete same lines\n"
      "  /R .... reverse order\n"
      "  /I .... ignore case\n"
      "  /K .... order via code page \"kamenicky\"\n"
      "  /+N ... sorting by N-th character in line\n"
      "Srcfile and dstfile may be the same file.\n"
      "If dstfile is not specified, sorted output will be\n"
      "written into the same file name with extension 'srt'.\n"
      "Lines in source file cannot be longer than 250 characters.\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{}, kTitle + usage},
      {{"a", "b", "c"}, kTitle + "Too many files specified: c\n"},
      {{"/D"}, kTitle + "File name not presents.\n"},
  };
  for (const Case& c : cases) {
    testkit::ScratchDir dir;
    auto r = dir.run(kExe, c.args);
    EXPECT_EQ(r.status, 1) << testing::PrintToString(c.args);
    EXPECT_EQ(r.out, crlf(c.out));
    EXPECT_EQ(r.err, "");
    for (const char* name : {"a", "b", "LINORD.TMP", "LINORD.SEK"}) EXPECT_FALSE(dir.exists(name));
  }
}

TEST(LinordExe, OpenFailuresCreateNothingAfterThem) {
  testkit::ScratchDir dir;
  auto r = dir.run(kExe, {"nosuch.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, crlf(kTitle + summary("nosuch.txt", "nosuch.txt.srt")));
  EXPECT_EQ(r.err, "nosuch.txt: No such file or directory\r\n");
  EXPECT_FALSE(dir.exists("nosuch.txt.srt"));
  EXPECT_FALSE(dir.exists("LINORD.TMP"));

  dir.write("in.txt", "b\na\n");
  r = dir.run(kExe, {"in.txt", "no/out.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "no/out.txt: No such file or directory\r\n");
  EXPECT_FALSE(dir.exists("LINORD.TMP"));
  EXPECT_FALSE(dir.exists("LINORD.SEK"));
}

// The size line counts pieces; a source of up to 3 bytes is not sorted and
// leaves an empty destination and no work files.
TEST(LinordExe, SizeLineAndTooShortSources) {
  struct Case {
    std::string in, size_line;
  };
  const Case cases[] = {
      {"", "(0 lines, 0 bytes)"},
      {"ab\n", "(1 lines, 3 bytes)"},
      {"\x1a"
       "ab",
       "(0 lines, 0 bytes)"},
  };
  for (const Case& c : cases) {
    testkit::ScratchDir dir;
    dir.write("s.txt", c.in);
    auto r = dir.run(kExe, {"s.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, crlf(kTitle + summary("s.txt", "s.txt.srt") +
                          "Reading source file... \rSource file size:  " + c.size_line +
                          "\nInput file is too short for sorting.\n"));
    EXPECT_EQ(dir.read("s.txt.srt"), "");
    EXPECT_FALSE(dir.exists("LINORD.TMP"));
    EXPECT_FALSE(dir.exists("LINORD.SEK"));
  }
}

TEST(LinordExe, LongLinesAreSplitWithOneWarning) {
  testkit::ScratchDir dir;
  const std::string a(250, 'a'), b(250, 'b'), c(100, 'c');
  dir.write("s.txt", b + a + c + "\n" + c + a + "\n");
  auto r = dir.run(kExe, {"s.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(crlf(
                "Reading source file... \rWarning: Lines longer than 250 chars will be splitted.\n"
                "\rSource file size:  (5 lines, 952 bytes)\n")),
            std::string::npos)
      << r.out;
  // The second line is cut as 250 + 100: "c...ca...a" (250) and "a...a" (100).
  EXPECT_EQ(dir.read("s.txt.srt"), crlf(std::string(100, 'a') + "\n" + a + "\n" + b + "\n" + c +
                                        "\n" + c + std::string(150, 'a') + "\n"));
}

TEST(LinordExe, SameFileAsSourceAndDestination) {
  testkit::ScratchDir dir;
  dir.write("f.txt", "c\nb\na\n");
  auto r = dir.run(kExe, {"f.txt", "f.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("f.txt"), "a\r\nb\r\nc\r\n");

  dir.write("short.txt", "ab\n");  // too short to sort: left as it was
  r = dir.run(kExe, {"short.txt", "short.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("short.txt"), "ab\n");
}

// Under a small address-space limit the input cannot be held at once: it
// goes through the work files, and comes out whole and in order. The second
// case is the size users meet: 200 MB under a 128 MiB address space.
TEST(LinordExe, MemoryLimitSendsLargeInputThroughWorkFiles) {
  if (testkit::sanitized(kExe)) GTEST_SKIP() << "AddressSanitizer cannot run under ulimit -v";
  struct Case {
    const char* limit;
    int lines;  // of 250 bytes with their line end
  };
  const Case cases[] = {{"ulimit -v 32768;", 160000}, {"ulimit -v 131072;", 800000}};
  const std::string filler(239, '.');
  for (const Case& c : cases) {
    std::string in, want;
    in.reserve(static_cast<std::size_t>(c.lines) * 250);
    want.reserve(static_cast<std::size_t>(c.lines) * 251);
    char number[16];
    for (int i = 0; i < c.lines; ++i) {
      std::snprintf(number, sizeof number, "%010d", static_cast<int>((i * 7919LL) % c.lines));
      in += number + filler + "\n";
      std::snprintf(number, sizeof number, "%010d", i);
      want += number + filler + "\r\n";
    }
    testkit::ScratchDir dir;
    dir.write("big.txt", in);
    in.clear();
    in.shrink_to_fit();
    testkit::RunOptions options;
    options.shell_prefix = c.limit;
    auto r = dir.run(kExe, {"big.txt", "/D"}, options);
    EXPECT_EQ(r.status, 0) << c.limit << r.out << r.err;
    EXPECT_NE(r.out.find("Pass 3/3"), std::string::npos) << c.limit;
    EXPECT_TRUE(dir.read("big.txt.srt") == want)
        << c.limit << ": output differs from the sorted lines";
    EXPECT_FALSE(dir.exists("LINORD.TMP"));
    EXPECT_FALSE(dir.exists("LINORD.SEK"));
  }
}

// A pipe, a FIFO or /dev/stdin as the source is read to its end and sorted:
// the console and the destination are those of the same bytes in a file.
TEST(LinordExe, StreamSourcesSortLikeAFile) {
  std::string many, many_sorted;
  for (int i = 0; i < 30000; ++i) {  // more than a pipe holds at once
    char line[16];
    std::snprintf(line, sizeof line, "%06d\n", (i * 7919) % 30000);
    many += line;
    std::snprintf(line, sizeof line, "%06d\r\n", i);
    many_sorted += line;
  }
  struct Case {
    std::string source, shell_prefix, stdin_data, sorted;
  };
  const Case cases[] = {
      {"/dev/stdin", "", kFive, kFiveSorted},
      {"p", "mkfifo p; printf 'e\\nd\\r\\nc\\nb\\na' > p &", "", kFiveSorted},
      {"/dev/stdin", "", many, many_sorted},
  };
  for (const Case& c : cases) {
    testkit::ScratchDir dir;
    testkit::RunOptions options;
    options.shell_prefix = c.shell_prefix;
    options.stdin_data = c.stdin_data;
    auto r = dir.run(kExe, {c.source, "s.txt"}, options);
    EXPECT_EQ(r.status, 0) << c.source << r.out << r.err;
    if (c.sorted == kFiveSorted) {
      EXPECT_EQ(r.out, crlf(kTitle + summary(c.source, "s.txt") + kFiveUntilPass2 +
                            "\rPass 2/2  100.00%  (5 lines, 15 bytes) done.\n"));
    }
    EXPECT_TRUE(dir.read("s.txt") == c.sorted) << c.source << ": wrong destination";
    EXPECT_FALSE(dir.exists("LINORD.TMP"));
  }
}

// A FIFO cannot be sorted onto itself: refused at once, before opening it
// waits for a writer.
TEST(LinordExe, SameFifoAsSourceAndDestinationIsRefused) {
  struct Case {
    std::string name, shell_prefix;
  };
  const Case cases[] = {
      {"p", "mkfifo p; exec timeout -s KILL 20 \"$0\" \"$@\";"},
      {"/dev/stdin", ""},
  };
  for (const Case& c : cases) {
    testkit::ScratchDir dir;
    testkit::RunOptions options;
    options.shell_prefix = c.shell_prefix;
    options.stdin_data = "b\na\n";
    auto r = dir.run(kExe, {c.name, c.name}, options);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, crlf(kTitle + summary(c.name, c.name) +
                          "Can't sort a pipe onto itself: " + c.name + "\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(dir.exists("LINORD.TMP"));
  }
}

// A destination that takes no byte: the progress line as it stood, the
// message, the system's reason, status 1; no "done." for pass 2.
TEST(LinordExe, FullDestinationFailsBeforeDone) {
  testkit::ScratchDir dir;
  dir.write("in.txt", kFive);
  auto r = dir.run(kExe, {"in.txt", "/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, crlf(kTitle + summary("in.txt", "/dev/full") + kFiveUntilPass2 +
                        "\nCan't write to /dev/full\n"));
  EXPECT_EQ(r.err, "   /dev/full: No space left on device\r\n");
  EXPECT_EQ(dir.read("in.txt"), kFive);
  EXPECT_FALSE(dir.exists("LINORD.TMP"));
  EXPECT_FALSE(dir.exists("LINORD.SEK"));
}

// Numbered lines of seven bytes in a scrambled order, and the same lines
// sorted with CR LF: LF input grows by a seventh when sorted.
void scrambled_lines(int count, std::string* in, std::string* sorted) {
  char line[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "%06d\n", static_cast<int>((i * 7919LL) % count));
    *in += line;
    std::snprintf(line, sizeof line, "%06d\r\n", i);
    *sorted += line;
  }
}

// Sorting onto itself on a nearly full file system: the result does not
// fit, so the run fails and the source stays as it was, with no new file
// left beside it. The message blames the full folder and says the source
// is whole.
TEST(LinordExe, InPlaceSortOnAFullDiskKeepsTheSource) {
  testkit::ScratchDir dir;
  testkit::SmallTmpfs disk(dir.file("disk"));
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  std::string in, sorted;
  scrambled_lines(100000, &in, &sorted);  // 700,000 bytes, 800,000 sorted
  testkit::write_file(disk.path() + "/f.txt", in);
  auto r = dir.run(kExe, {"disk/f.txt", "disk/f.txt"});
  EXPECT_EQ(r.status, 1);
  const std::string tail =
      crlf("\nCan't write to disk/f.txt\nThe source disk/f.txt is unchanged.\n");
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_EQ(r.err.substr(r.err.find('d')), "disk: No space left on device\r\n");
  EXPECT_TRUE(testkit::read_file(disk.path() + "/f.txt") == in) << "the source changed";
  EXPECT_EQ(testkit::names_in(disk.path()), std::vector<std::string>{"f.txt"});
  EXPECT_FALSE(dir.exists("LINORD.TMP"));
}

// The third pass writes the lower and the upper half of the lines at once,
// each into its own part of the destination. On a disk too small for the
// result the run fails as a single merge would: the reason, status 1, no
// "done." for the third pass, no work files left, and the destination as
// it was before the run.
TEST(LinordExe, FullDiskInTheThirdPassFails) {
  if (testkit::sanitized(kExe)) GTEST_SKIP() << "AddressSanitizer cannot run under ulimit -v";
  testkit::ScratchDir dir;
  testkit::SmallTmpfs disk(dir.file("disk"));
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  std::string in, sorted;
  scrambled_lines(400000, &in, &sorted);  // 2.8 MB through the work files, 3.2 MB sorted
  dir.write("in.txt", in);
  dir.write("disk/out.txt", "an earlier result\r\n");
  testkit::RunOptions limited;
  limited.shell_prefix = "ulimit -v 9000;";
  auto r = dir.run(kExe, {"in.txt", "disk/out.txt"}, limited);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Pass 3/3"), std::string::npos);
  EXPECT_EQ(r.out.find("Pass 3/3  100.00%"), std::string::npos);
  const std::string tail = crlf("\nCan't write to disk/out.txt\n");
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_EQ(r.err.substr(r.err.find('d')), "disk/out.txt: No space left on device\r\n");
  EXPECT_FALSE(dir.exists("LINORD.TMP"));
  EXPECT_FALSE(dir.exists("LINORD.SEK"));
  EXPECT_EQ(dir.read("in.txt"), in);
  EXPECT_EQ(dir.read("disk/out.txt"), "an earlier result\r\n");
  EXPECT_EQ(testkit::names_in(disk.path()), std::vector<std::string>{"out.txt"});
}

// Where no new file can be made beside the source, sorting onto itself is
// refused before the source is read: the system's reason, status 1.
TEST(LinordExe, InPlaceSortRefusedWhereNoFileCanBeMade) {
  testkit::ScratchDir dir;
  testkit::SmallTmpfs disk(dir.file("disk"));
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  testkit::write_file(disk.path() + "/f.txt", "b\na\nc\n");
  ASSERT_EQ(::mount(nullptr, disk.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  auto r = dir.run(kExe, {"disk/f.txt", "disk/f.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, crlf(kTitle + summary("disk/f.txt", "disk/f.txt") +
                        "The source disk/f.txt is unchanged.\n"));
  EXPECT_EQ(r.err, "disk: Read-only file system\r\n");
  EXPECT_EQ(testkit::read_file(disk.path() + "/f.txt"), "b\na\nc\n");
  EXPECT_FALSE(dir.exists("LINORD.TMP"));
  EXPECT_FALSE(dir.exists("LINORD.SEK"));
}

// A run that goes through the work files, sorting a file onto itself, is
// killed at moments spread over its length: the file is afterwards either
// the source or the whole result, never anything else.
TEST(LinordExe, KilledInPlaceSortLeavesSourceOrResult) {
  if (testkit::sanitized(kExe)) GTEST_SKIP() << "AddressSanitizer cannot run under ulimit -v";
  std::string in, sorted;
  scrambled_lines(400000, &in, &sorted);
  testkit::ScratchDir dir;
  // First the whole run, which goes through the work files; its length
  // tells where the kills may fall.
  dir.write("f.txt", in);
  testkit::RunOptions limited;
  limited.shell_prefix = "ulimit -v 9000;";
  const auto start = std::chrono::steady_clock::now();
  auto r = dir.run(kExe, {"f.txt", "f.txt"}, limited);
  const auto length = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Pass 3/3"), std::string::npos);
  EXPECT_TRUE(dir.read("f.txt") == sorted);
  const auto span_ms = std::chrono::duration_cast<std::chrono::milliseconds>(length).count() + 20;

  const std::string script =
      "(ulimit -v 9000; exec \"$0\" f.txt f.txt >out.txt 2>&1) & pid=$!;"
      "sleep \"$1\"; kill -9 $pid 2>/dev/null; wait $pid";
  std::mt19937 rnd(7);
  int originals = 0, results = 0;
  for (int round = 0; round < 6; ++round) {
    dir.write("f.txt", in);
    char delay[32];
    std::snprintf(delay, sizeof delay, "%.3f", static_cast<double>(rnd() % span_ms) / 1000);
    testkit::RunOptions options;
    options.cwd = dir.path();
    testkit::run("/bin/sh", {"-c", script, kExe, delay}, options);
    const std::string now = dir.read("f.txt");
    ASSERT_TRUE(now == in || now == sorted)
        << "killed after " << delay << " s: the file holds " << now.size() << " bytes of neither";
    (now == in ? originals : results)++;
  }
  std::printf("killed runs: %d left the source, %d the result\n", originals, results);
}

// Runs the program with an address space of `kib` KiB.
testkit::RunResult run_limited(const testkit::ScratchDir& dir, int kib,
                               const std::vector<std::string>& args) {
  testkit::RunOptions options;
  options.shell_prefix = "ulimit -v " + std::to_string(kib) + ";";
  return dir.run(kExe, args, options);
}

// The lowest limit at which the loader gets the program going at all
// (127: it could not map the libraries), 32768 when not even that does.
// Just above it the C++ runtime has no reserve left for exceptions, the
// hardest case for the tool.
int lowest_start_limit(const testkit::ScratchDir& dir) {
  int lowest = 4096;
  while (lowest < 32768 && run_limited(dir, lowest, {}).status == 127) lowest += 64;
  return lowest;
}

bool says_memory_is_missing(const testkit::RunResult& r) {
  const std::string message = "Error: Malloc problem.\r\n";
  return r.out.size() >= message.size() &&
         r.out.compare(r.out.size() - message.size(), message.size(), message) == 0;
}

// From the lowest address-space limit at which the program starts up to
// 64 MiB, a sort of a few MB (LF and CR LF lines) never dies by a signal:
// it sorts correctly, through the work files where memory is short, or
// says that memory is missing and ends with 1.
TEST(LinordExe, EveryMemoryLimitSortsOrSaysSo) {
  if (testkit::sanitized(kExe)) GTEST_SKIP() << "AddressSanitizer cannot run under ulimit -v";
  testkit::ScratchDir dir;
  const int lowest = lowest_start_limit(dir);
  ASSERT_LT(lowest, 32768) << "the program does not start even with 32 MiB";
  std::string lf, want;
  scrambled_lines(300000, &lf, &want);
  std::string crlf_in;
  for (char ch : lf) ch == '\n' ? crlf_in += "\r\n" : crlf_in += ch;
  dir.write("lf.txt", lf);
  dir.write("crlf.txt", crlf_in);
  int sorted = 0, spilled = 0;
  for (int kib : {0, 64, 128, 512, 1024, 2048, 4096, 16384, 65536 - lowest}) {
    for (const char* name : {"lf.txt", "crlf.txt"}) {
      auto r = run_limited(dir, lowest + kib, {name, "out.txt"});
      const std::string at = std::string(name) + " at " + std::to_string(lowest + kib) + " KiB";
      ASSERT_TRUE(r.status == 0 || r.status == 1) << at << ": status " << r.status << r.err;
      if (r.status == 1) {
        EXPECT_TRUE(says_memory_is_missing(r)) << at << ": " << r.out;
        EXPECT_LT(kib, 4096) << at << ": memory enough to sort";
        continue;
      }
      EXPECT_TRUE(dir.read("out.txt") == want) << at << ": wrong destination";
      EXPECT_FALSE(dir.exists("LINORD.TMP")) << at;
      ++sorted;
      if (r.out.find("Pass 3/3") != std::string::npos) ++spilled;
    }
  }
  EXPECT_GT(spilled, 0) << "no limit was tight enough for the work files";
  std::printf("lowest start %d KiB; %d sorted, %d through the work files\n", lowest, sorted,
              spilled);
}

// Lines that agree on all but their last two bytes once took the sort one
// call deeper for every two bytes they share, until a tight address space
// left the stack no room to grow. From the lowest limit at which the
// program starts up to 16 MiB, such input sorts or says memory is missing.
TEST(LinordExe, LinesThatAgreeLongNeverExhaustTheStack) {
  if (testkit::sanitized(kExe)) GTEST_SKIP() << "AddressSanitizer cannot run under ulimit -v";
  testkit::ScratchDir dir;
  const int lowest = lowest_start_limit(dir);
  ASSERT_LT(lowest, 32768) << "the program does not start even with 32 MiB";
  std::vector<std::string> lines;
  std::mt19937 rnd(5);
  for (int i = 0; i < 20000; ++i)
    lines.push_back(std::string(248, 'q') + static_cast<char>('a' + rnd() % 26) +
                    static_cast<char>('a' + rnd() % 26));
  std::string in;
  for (const std::string& line : lines) in += line + "\n";
  std::sort(lines.begin(), lines.end());
  std::string want;
  for (const std::string& line : lines) want += line + "\r\n";
  dir.write("d.txt", in);
  int sorted = 0;
  for (int kib = lowest; kib <= 16384; kib += 250) {
    auto r = run_limited(dir, kib, {"d.txt", "out.txt"});
    const std::string at = std::to_string(kib) + " KiB";
    ASSERT_TRUE(r.status == 0 || r.status == 1) << at << ": status " << r.status << r.err;
    if (r.status == 1) {
      EXPECT_TRUE(says_memory_is_missing(r)) << at << ": " << r.out;
      continue;
    }
    EXPECT_TRUE(dir.read("out.txt") == want) << at << ": wrong destination";
    ++sorted;
  }
  EXPECT_GT(sorted, 0);
}

}  // namespace

// A stream read as text ends at its byte 1A: the run does not wait for the
// writer to finish, even one that never does (here it writes zeros until
// the pipe closes).
TEST(LinordExe, StreamEndsAtItsEndOfTextByte) {
  testkit::ScratchDir dir;
  const auto start = std::chrono::steady_clock::now();
  auto r = dir.run("/bin/sh", {"-c",
                               "(printf 'b\\na\\n\\032'; exec cat /dev/zero) |"
                               " timeout -s KILL 10 \"$0\" /dev/stdin out.txt",
                               kExe});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(dir.read("out.txt"), "a\r\nb\r\n");
  EXPECT_NE(r.out.find(crlf("(2 lines, 4 bytes)\n")), std::string::npos) << r.out;
  EXPECT_LT(took, std::chrono::seconds(8));
}
