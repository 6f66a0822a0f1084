#include <gtest/gtest.h>

#include <filesystem>

#include "testkit/testkit.h"

namespace {

using namespace std::string_literals;

const std::string kExe = TXTCLEAN_EXE;
const std::string kBanner =
    "\r\nTrevik: Cleaning binary file to ASCII\r\nRemove non-ASCII characters under 32\r\n\r\n";

TEST(TxtcleanExe, CleansAndReports) {
  testkit::ScratchDir dir;
  dir.write("data.bin", "A\nB");
  auto r = dir.run(kExe, {"data.bin"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kBanner +
                       "    Input file: data.bin\r\n"
                       "   Output file: data.asc\r\n"
                       "    Input size: 3\r\n"
                       "   Output size: 6\r\n"
                       "  Lines number: 2\r\n"
                       "  Longest line: 1\r\n"
                       "  Average line: 3.00\r\n");
  EXPECT_EQ(dir.read("data.asc"), "A\r\nB\r\n");
  EXPECT_EQ(dir.read("data.bin"), "A\nB");
}

TEST(TxtcleanExe, UsageWithoutArguments) {
  testkit::ScratchDir dir;
  auto r = dir.run(kExe, {});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kBanner + "Use: " + kExe +
                       " input_file <output_file>\r\n\r\nIf no output_file, output will be\r\n"
                       "written to input_file with extension .asc\r\n");
}

TEST(TxtcleanExe, MissingInputLeavesOutputAlone) {
  testkit::ScratchDir dir;
  dir.write("out.txt", "keep");
  auto r = dir.run(kExe, {"nope.bin", "out.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + "    Input file: nope.bin\r\n   Output file: out.txt\r\n");
  EXPECT_EQ(r.err, "nope.bin: No such file or directory\r\n");
  EXPECT_EQ(dir.read("out.txt"), "keep");
}

TEST(TxtcleanExe, EmptyInputCreatesNoOutput) {
  testkit::ScratchDir dir;
  dir.write("empty", "");
  auto r = dir.run(kExe, {"empty"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kBanner +
                       "    Input file: empty\r\n   Output file: empty.asc\r\n"
                       "    Input size: 0\r\n\r\nNo data to cleaning !\r\n");
  EXPECT_FALSE(dir.exists("empty.asc"));
}

TEST(TxtcleanExe, CleansInPlace) {
  testkit::ScratchDir dir;
  dir.write("x.asc", "\x01hello\x02\x03world\n"s);
  auto r = dir.run(kExe, {"x.asc"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner +
                       "    Input file: x.asc\r\n   Output file: x.asc\r\n"
                       "    Input size: 14\r\n   Output size: 16\r\n  Lines number: 3\r\n"
                       "  Longest line: 5\r\n  Average line: 5.33\r\n");
  EXPECT_EQ(dir.read("x.asc"), "hello\r\nworld\r\n\r\n");
}

TEST(TxtcleanExe, FullDiskFails) {
  testkit::ScratchDir dir;
  dir.write("in", "A\nB");
  auto r = dir.run(kExe, {"in", "/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Can not write file. Write only 0 from 6 bytes.\r\n");
  EXPECT_EQ(r.out, kBanner +
                       "    Input file: in\r\n   Output file: /dev/full\r\n"
                       "    Input size: 3\r\n");
}

// A 1 GiB sparse input cannot be held in a 128 MiB address space.
TEST(TxtcleanExe, ReportsMissingMemory) {
#ifdef TREVIK_SANITIZED
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
#endif
  testkit::ScratchDir dir;
  dir.write("big", "");
  std::filesystem::resize_file(dir.file("big"), 1u << 30);
  dir.write("out", "keep");
  testkit::RunOptions options;
  options.shell_prefix = "ulimit -v 131072;";
  auto r = dir.run(kExe, {"big", "out"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner +
                       "    Input file: big\r\n   Output file: out\r\n"
                       "    Input size: 1073741824\r\n");
  EXPECT_EQ(r.err, "\r\nError: malloc(1073741824) returned NULL\r\n");
  EXPECT_EQ(dir.read("out"), "keep");
}

TEST(TxtcleanExe, UnwritableOutput) {
  testkit::ScratchDir dir;
  dir.write("in", "A");
  auto r = dir.run(kExe, {"in", "no/such/dir/out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "no/such/dir/out: No such file or directory\r\n");
}

// A name far longer than any fixed buffer: the output lands next to the
// input, with only the file's own extension replaced.
TEST(TxtcleanExe, DerivesLongNames) {
  testkit::ScratchDir dir;
  const std::string sub = std::string(200, 'a') + ".v1/" + std::string(200, 'b');
  std::filesystem::create_directories(dir.file(sub));
  dir.write(sub + "/dump.raw.bin", "\x7f\xff\t\n"s);
  auto r = dir.run(kExe, {sub + "/dump.raw.bin"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("   Output file: " + sub + "/dump.raw.asc\r\n"), std::string::npos);
  EXPECT_EQ(dir.read(sub + "/dump.raw.asc"), "\x7f\xff\t\r\n\r\n");
}

// Lines too long for the output buffer go out on their own, in order.
TEST(TxtcleanExe, VeryLongLine) {
  testkit::ScratchDir dir;
  const std::string line(999999, 'x');
  dir.write("in", "ab\n" + line + "\0cd"s);
  auto r = dir.run(kExe, {"in", "out"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(dir.read("out") == "ab\r\n" + line + "\r\ncd\r\n");
  EXPECT_NE(r.out.find("   Output size: 1000009\r\n  Lines number: 3\r\n"
                       "  Longest line: 999999\r\n  Average line: 333336.33\r\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
