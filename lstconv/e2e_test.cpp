/*
 * Runs the lstconv tool in scratch folders and checks its stdout, stderr, exit status and the file
 * it writes. The cases cover argument counts and wildcard expansion, turning a listing into source
 * lines, the longest piece read, reading a pipe up to byte 1A, and failures to open, read or write
 * a file or to convert a file into itself. Every expected message ends in CRLF.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "lstconv/listing_fixture.h"
#include "testkit/testkit.h"

namespace {

using lstconv::testing::listing;

const std::string kExe = LSTCONV_EXE;

// Every run prints the title first, even on a usage or open error, so each expected stdout starts
// with it.
const std::string kTitle = "\r\nTrevik soft: Convert ORVAS listing to SJASM source file 1.00\r\n";
const std::string kUsage =
    "Usage srcfile dstfile\r\n"
    "  srcfile = source listing from ORVAS 09/2\r\n"
    "  dstfile = destination source for SJASM 1.07RC\r\n";

// Expected stdout up to the count line, with the names as given on the command line; a run whose
// write fails prints this and nothing more.
std::string converting(const std::string& src, const std::string& dst) {
  return kTitle + "\r\nConverting [" + src + "] => [" + dst + "]\r\n";
}

// Zero, one and three arguments all give the usage and status 1, and none makes "b.asm";
// args.size() in the message tells the failing case apart.
TEST(LstconvExe, WrongArgumentCountPrintsUsage) {
  testkit::ScratchDir dir;
  dir.write("a.lst", listing({{23, "x"}}));
  const std::vector<std::string> arg_lists[] = {{}, {"a.lst"}, {"a.lst", "b.asm", "c.asm"}};
  for (const auto& args : arg_lists) {
    auto r = dir.run(kExe, args);
    EXPECT_EQ(r.out, kTitle + kUsage) << args.size();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(dir.exists("b.asm"));
  }
}

// Ten lines are read and seven written: the header, the empty line and "00019" are dropped. Lines
// ending in "\n", in "\r\n" or in nothing at all come out with "\r\n" alike, and listing({}) gives
// the empty line.
TEST(LstconvExe, ConvertsListingWithCrLfLineEnds) {
  testkit::ScratchDir dir;
  dir.write("demo.lst",
            "ORVAS 09/2   demo.asm   page 1\n"  // no digit first: dropped
            "\n" +
                listing({{23, "; demo"}}) +
                listing({{23, "start"}, {30, "ld"}, {35, "a,1"}, {55, "set a"}}, "\r\n") +
                listing({{23, "loop"}, {30, "djnz"}, {35, "loop"}}) +
                listing({{23, "Table"}, {30, "db"}, {35, "1,2"}}) +
                listing({{23, "lbl"}, {30, "ld.b"}, {35, "a,1"}}) +
                "00019\n" +  // too short: dropped
                listing({}) + listing({{30, "ret"}}, ""));
  auto r = dir.run(kExe, {"demo.lst", "demo.asm"});
  EXPECT_EQ(r.out, converting("demo.lst", "demo.asm") + "Converted lines: [10] => [7]\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("demo.asm"),
            "; demo\r\n"
            "start\tld\ta,1                 ;; set a\r\n"
            "loop\tdjnz\tloop\r\n"
            ";Table  db   1,2\r\n"
            "lbl\tld<<<NONSENSE>>>.b a,1\r\n"
            "\r\n"
            "\tret\r\n");
}

// No line qualifies, so the count is [3] => [0] and the old contents of out.asm are gone, not
// kept.
TEST(LstconvExe, ListingWithoutListingLinesGivesEmptyFile) {
  testkit::ScratchDir dir;
  dir.write("plain.txt", "just text\n\n  12 not a listing line\n");
  dir.write("out.asm", "old contents");
  auto r = dir.run(kExe, {"plain.txt", "out.asm"});
  EXPECT_EQ(r.out, converting("plain.txt", "out.asm") + "Converted lines: [3] => [0]\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("out.asm"), "");
}

TEST(LstconvExe, LongestPieceKeepsEveryByte) {
  // 23 listing columns and a 1000-byte comment fill the 1023-byte piece
  // exactly; a line end after it arrives as a piece of its own.
  const std::string line = listing({{23, ";" + std::string(999, 'z')}}, "");
  ASSERT_EQ(line.size(), 1023u);
  struct Case {
    std::string listing, counts;
  };
  // Without a line end the file is one line; with "\n" after it that line end is a second piece,
  // counted as read but giving no line, hence [2] => [1] with the same output.
  const Case cases[] = {{line, "[1] => [1]"}, {line + "\n", "[2] => [1]"}};
  for (const Case& c : cases) {
    testkit::ScratchDir dir;
    dir.write("long.lst", c.listing);
    auto r = dir.run(kExe, {"long.lst", "long.asm"});
    EXPECT_EQ(r.out, converting("long.lst", "long.asm") + "Converted lines: " + c.counts + "\r\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("long.asm"), ";" + std::string(999, 'z') + "\r\n");
  }
}

// A pipe converts like a file and is read up to byte 1A only: a writer
// that keeps its pipe open, or goes on writing into it, does not hold the
// tool.
TEST(LstconvExe, ConvertsAPipeUpToTheEndOfText) {
  testkit::ScratchDir dir;
  // A million bytes after 1A stand for a writer that goes on writing, and stdin_stays_open means
  // the pipe never ends, so only 1A can end the read; kill_after_ms stops a run that hangs, which
  // then fails the checks.
  for (std::size_t more : {0u, 1000000u}) {
    testkit::RunOptions options;
    options.stdin_data =
        listing({{23, "start"}, {30, "ret"}}, "\r\n") + "\x1a" + std::string(more, 'z');
    options.stdin_stays_open = true;
    options.kill_after_ms = 10000;
    auto r = dir.run(kExe, {"/dev/stdin", "out.asm"}, options);
    EXPECT_EQ(r.out, converting("/dev/stdin", "out.asm") + "Converted lines: [1] => [1]\r\n")
        << more;
    EXPECT_EQ(r.err, "") << more;
    EXPECT_EQ(r.status, 0) << more;
    EXPECT_EQ(dir.read("out.asm"), "start\tret\r\n") << more;
  }
}

TEST(LstconvExe, ExpandsWildcards) {
  testkit::ScratchDir dir;
  dir.write("demo.lst", listing({{23, "start"}, {30, "ret"}}));
  auto r = dir.run(kExe, {"*.lst", "out.asm"});
  EXPECT_EQ(r.out, converting("demo.lst", "out.asm") + "Converted lines: [1] => [1]\r\n");
  EXPECT_EQ(dir.read("out.asm"), "start\tret\r\n");

  // An empty second .lst file is enough: the pattern now matches two names.
  dir.write("more.lst", "");
  r = dir.run(kExe, {"*.lst", "two.asm"});  // three names after expansion
  EXPECT_EQ(r.out, kTitle + kUsage);
  EXPECT_EQ(r.status, 1);
}

// An open failure prints only the title and an empty line, then the name and the system message on
// stderr; a missing source leaves no destination made.
TEST(LstconvExe, OpenFailuresNameTheFile) {
  testkit::ScratchDir dir;
  dir.write("a.lst", listing({{23, "x"}}));
  auto r = dir.run(kExe, {"missing.lst", "out.asm"});
  EXPECT_EQ(r.out, kTitle + "\r\n");
  EXPECT_EQ(r.err, "missing.lst: No such file or directory\r\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(dir.exists("out.asm"));

  r = dir.run(kExe, {"a.lst", "nodir/out.asm"});
  EXPECT_EQ(r.out, kTitle + "\r\n");
  EXPECT_EQ(r.err, "nodir/out.asm: No such file or directory\r\n");
  EXPECT_EQ(r.status, 1);
}

TEST(LstconvExe, RefusesToOverwriteItsInput) {
  testkit::ScratchDir dir;
  const std::string input = listing({{23, "start"}, {30, "ret"}});
  dir.write("a.lst", input);
  ASSERT_EQ(::link(dir.file("a.lst").c_str(), dir.file("b.lst").c_str()), 0);
  // The exact name, another path to it and a hard link all count as the input itself, and the
  // message always names the source; the input stays byte for byte as it was.
  for (std::string dst : {"a.lst", "./a.lst", "b.lst"}) {
    auto r = dir.run(kExe, {"a.lst", dst});
    EXPECT_EQ(r.out, kTitle + "\r\n") << dst;
    EXPECT_EQ(r.err,
              "Cannot convert [a.lst] into itself: srcfile and dstfile are the same file\r\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.read("a.lst"), input);
  }
}

// /dev/full opens but fails every write with ENOSPC, so the conversion line is printed and the
// count line never is.
TEST(LstconvExe, WriteFailureEndsWithStatus1) {
  testkit::ScratchDir dir;
  dir.write("a.lst", listing({{23, "start"}, {30, "ret"}}));
  auto r = dir.run(kExe, {"a.lst", "/dev/full"});
  EXPECT_EQ(r.out, converting("a.lst", "/dev/full"));
  EXPECT_EQ(r.err, "/dev/full: No space left on device\r\n");
  EXPECT_EQ(r.status, 1);
}

TEST(LstconvExe, ReadFailureEndsWithStatus1) {
  // Reading a process's own memory at offset 0 fails: nothing is mapped there.
  testkit::ScratchDir dir;
  auto r = dir.run(kExe, {"/proc/self/mem", "out.asm"});
  EXPECT_EQ(r.out, converting("/proc/self/mem", "out.asm"));
  EXPECT_EQ(r.err, "/proc/self/mem: Input/output error\r\n");
  EXPECT_EQ(r.status, 1);
  // The destination is already opened when the read fails, and it is left empty.
  EXPECT_EQ(dir.read("out.asm"), "");
}

}  // namespace
