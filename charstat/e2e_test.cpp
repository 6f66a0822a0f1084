#include <gtest/gtest.h>

#include "testkit/testkit.h"

namespace {

using namespace std::string_literals;

const std::string kExe = CHARSTAT_EXE;
const std::string kBanner = "\r\nTrevik soft: Character counter 1.01\r\n";

TEST(CharstatExe, CountsFiles) {
  testkit::ScratchDir dir;
  dir.write("a.txt", "\n\nA");
  dir.write("b.bin", "\0\x1a\xe9 A"s);
  auto r = dir.run(kExe, {"a.txt", "b.bin"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kBanner +
                       "\r\n"
                       "  a.txt = 3 bytes\r\n"
                       "  b.bin = 5 bytes\r\n"
                       "\r\nTotal length = 8 bytes\r\n"
                       "\r\n"
                       "  00   1\r\n"
                       "  0A   2\r\n"
                       "  1A   1\r\n"
                       "  20   1\r\n"
                       "  41 A 2\r\n"
                       "  E9 \xe9 1\r\n");
}

TEST(CharstatExe, OneFileHasNoTotalLine) {
  testkit::ScratchDir dir;
  dir.write("a", "zz");
  auto r = dir.run(kExe, {"a"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "\r\n  a = 2 bytes\r\n\r\n  7A z 2\r\n");
}

TEST(CharstatExe, UsageWithoutArguments) {
  testkit::ScratchDir dir;
  auto r = dir.run(kExe, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kBanner +
                       "Use: charstat file1 file2 file3 ...\r\n"
                       "Wildcards supported, counts will be written to stdout.\r\n");
}

// A missing name is reported and skipped; it still makes the total line
// appear, adds nothing to it, and sets the exit status.
TEST(CharstatExe, SkipsFilesThatCannotBeOpened) {
  testkit::ScratchDir dir;
  dir.write("a", "q");
  auto r = dir.run(kExe, {"nope", "a"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "nope: No such file or directory\r\n");
  EXPECT_EQ(r.out, kBanner + "\r\n  a = 1 bytes\r\n\r\nTotal length = 1 bytes\r\n\r\n  71 q 1\r\n");
}

TEST(CharstatExe, EmptyFilesGiveAnEmptyTable) {
  testkit::ScratchDir dir;
  dir.write("e", "");
  auto r = dir.run(kExe, {"e", "e"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "\r\n  e = 0 bytes\r\n  e = 0 bytes\r\n"
                             "\r\nTotal length = 0 bytes\r\n\r\n");
}

TEST(CharstatExe, CountsARepeatedNameTwice) {
  testkit::ScratchDir dir;
  dir.write("a", "ab");
  auto r = dir.run(kExe, {"a", "a"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "\r\n  a = 2 bytes\r\n  a = 2 bytes\r\n"
                             "\r\nTotal length = 4 bytes\r\n\r\n  61 a 2\r\n  62 b 2\r\n");
}

TEST(CharstatExe, ExpandsWildcards) {
  testkit::ScratchDir dir;
  dir.write("x2.txt", "b");
  dir.write("x1.txt", "a");
  dir.write("y.txt", "c");
  auto r = dir.run(kExe, {"x?.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "\r\n  x1.txt = 1 bytes\r\n  x2.txt = 1 bytes\r\n"
                             "\r\nTotal length = 2 bytes\r\n\r\n  61 a 1\r\n  62 b 1\r\n");
}

// Reading the start of a process's own memory fails with EIO: the counts
// of that file are incomplete, which the run reports.
TEST(CharstatExe, ReportsReadErrors) {
  testkit::ScratchDir dir;
  auto r = dir.run(kExe, {"/proc/self/mem"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "/proc/self/mem: Input/output error\r\n");
  EXPECT_EQ(r.out, kBanner + "\r\n  /proc/self/mem = 0 bytes\r\n\r\n");
}

TEST(CharstatExe, FullStandardOutputFails) {
  testkit::ScratchDir dir;
  dir.write("a", "ab");
  testkit::RunOptions options;
  options.shell_prefix = "exec >/dev/full;";
  auto r = dir.run(kExe, {"a"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Can not write to standard output.\r\n");
}

}  // namespace
