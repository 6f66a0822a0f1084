// The real LINORD executable in a scratch folder: exact console bytes,
// exit statuses and files left on disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Single-group runs: every console byte, including the progress lines
// that do not depend on timing, and the destination.
TEST(LinordExe, SingleGroupRunsWithExactConsole) {
  struct Case {
    std::string in, console, sorted;
  };
  const Case cases[] = {
      {"e\nd\r\nc\nb\na",  // CR LF or LF alike; no final line end
       "Reading source file... \rSource file size:  (5 lines, 10 bytes)\n"
       "\rPass 1/2    0.00%  (0 lines, 0 bytes) "
       "\rPass 1/2  100.00%  (5 lines, 15 bytes) done.\n"
       "\rPass 2/2    0.00%  (0 lines, 0 bytes) "
       "\rPass 2/2  100.00%  (5 lines, 15 bytes) done.\n",
       "a\r\nb\r\nc\r\nd\r\ne\r\n"},
      {"\x1a" "dcba\n",  // no line before the end-of-text byte, yet longer than 3 bytes
       "Reading source file... \rSource file size:  (0 lines, 0 bytes)\n"
       "\rPass 1/2  100.00%  (0 lines, 0 bytes) "
       "\rPass 1/2  100.00%  (0 lines, 0 bytes) done.\n"
       "\rPass 2/2  100.00%  (0 lines, 0 bytes) "
       "\rPass 2/2  100.00%  (0 lines, 0 bytes) done.\n",
       ""},
  };
  for (const Case& c : cases) {
    testkit::ScratchDir dir;
    dir.write("notes.txt", c.in);
    auto r = dir.run(kExe, {"notes.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, crlf(kTitle + summary("notes.txt", "notes.txt.srt") + c.console));
    EXPECT_EQ(r.err, "    ");  // one space with every progress line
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
      {"\x1a" "ab", "(0 lines, 0 bytes)"},
  };
  for (const Case& c : cases) {
    testkit::ScratchDir dir;
    dir.write("s.txt", c.in);
    auto r = dir.run(kExe, {"s.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, crlf(kTitle + summary("s.txt", "s.txt.srt") + "Reading source file... \rSource file size:  " +
                          c.size_line + "\nInput file is too short for sorting.\n"));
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
  EXPECT_NE(r.out.find(crlf("Reading source file... \rWarning: Lines longer than 250 chars will be splitted.\n"
                            "\rSource file size:  (5 lines, 952 bytes)\n")),
            std::string::npos)
      << r.out;
  // The second line is cut as 250 + 100: "c...ca...a" (250) and "a...a" (100).
  EXPECT_EQ(dir.read("s.txt.srt"), crlf(std::string(100, 'a') + "\n" + a + "\n" + b + "\n" +
                                        c + "\n" + c + std::string(150, 'a') + "\n"));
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
#ifdef TREVIK_SANITIZED
  GTEST_SKIP() << "AddressSanitizer cannot run under ulimit -v";
#endif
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
    EXPECT_TRUE(dir.read("big.txt.srt") == want) << c.limit << ": output differs from the sorted lines";
    EXPECT_FALSE(dir.exists("LINORD.TMP"));
    EXPECT_FALSE(dir.exists("LINORD.SEK"));
  }
}

}  // namespace
