#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "testkit/process.h"
#include "testkit/small_tmpfs.h"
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

// The system's reason follows the tool's own message, once.
TEST(TxtcleanExe, FullDiskFails) {
  testkit::ScratchDir dir;
  dir.write("in", "A\nB");
  auto r = dir.run(kExe, {"in", "/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "Error: Can not write file. Write only 0 from 6 bytes.\r\n"
            "/dev/full: No space left on device\r\n");
  EXPECT_EQ(r.out, kBanner +
                       "    Input file: in\r\n   Output file: /dev/full\r\n"
                       "    Input size: 3\r\n");
  EXPECT_EQ(dir.read("in"), "A\nB");
}

// The input streams through, so an input four times the address space
// the tool may use is cleaned like any other.
TEST(TxtcleanExe, CleansInputsLargerThanItsMemory) {
  if (testkit::sanitized(kExe))
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
  testkit::ScratchDir dir;
  dir.write("big", "");
  std::filesystem::resize_file(dir.file("big"), 256u << 20);
  testkit::RunOptions options;
  options.shell_prefix = "ulimit -v 65536;";
  auto r = dir.run(kExe, {"big", "out"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kBanner +
                       "    Input file: big\r\n   Output file: out\r\n"
                       "    Input size: 268435456\r\n   Output size: 2\r\n"
                       "  Lines number: 1\r\n  Longest line: 0\r\n  Average line: 2.00\r\n");
  EXPECT_EQ(dir.read("out"), "\r\n");
}

// A pipe, an empty stream and a FIFO: the input is read to its end and its
// size is the bytes that came.
TEST(TxtcleanExe, StreamInputsAreReadToTheirEnd) {
  struct Case {
    std::string name, prefix, stdin_data, out, report;
  };
  const std::string report =
      "    Input size: 6\r\n   Output size: 8\r\n  Lines number: 2\r\n"
      "  Longest line: 2\r\n  Average line: 4.00\r\n";
  const Case cases[] = {
      {"/dev/stdin", "",
       "\x01"
       "ab\ncd",
       "ab\r\ncd\r\n", report},
      {"/dev/stdin", "", "", "", "    Input size: 0\r\n\r\nNo data to cleaning !\r\n"},
      {"fifo", "mkfifo fifo; (printf '\\001ab\\ncd' >fifo &);", "", "ab\r\ncd\r\n", report},
  };
  for (const Case& c : cases) {
    testkit::ScratchDir dir;
    testkit::RunOptions options;
    options.shell_prefix = c.prefix;
    options.stdin_data = c.stdin_data;
    auto r = dir.run(kExe, {c.name, "out"}, options);
    EXPECT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(r.out,
              kBanner + "    Input file: " + c.name + "\r\n   Output file: out\r\n" + c.report)
        << c.name;
    if (c.out.empty())
      EXPECT_FALSE(dir.exists("out"));
    else
      EXPECT_EQ(dir.read("out"), c.out) << c.name;
  }
}

// A file that holds fewer bytes than its size says (a sysfs file claims a
// page) ends the run with a short read.
TEST(TxtcleanExe, FileShorterThanItsSize) {
  const std::string path = "/sys/kernel/profiling";
  std::error_code error;
  if (std::filesystem::file_size(path, error) != 4096 || error)
    GTEST_SKIP() << path << " is not here with its usual size";
  const std::size_t held = testkit::read_file(path).size();
  testkit::ScratchDir dir;
  auto r = dir.run(kExe, {path, "out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Can not read file. Read only " + std::to_string(held) +
                       " from 4096 bytes.\r\n");
  EXPECT_EQ(r.out, kBanner + "    Input file: " + path +
                       "\r\n   Output file: out\r\n    Input size: 4096\r\n");
}

// A stream is kept in a temporary file until it ends; when that folder
// cannot take it, the message names the folder.
TEST(TxtcleanExe, StreamWithoutRoomForItsCopy) {
  testkit::ScratchDir dir;
  testkit::RunOptions options;
  options.stdin_data = "ab";
  options.env = {"TMPDIR=" + dir.file("no-such-folder")};
  auto r = dir.run(kExe, {"/dev/stdin", "out"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, dir.file("no-such-folder") + ": No such file or directory\r\n");
  EXPECT_EQ(r.out, kBanner + "    Input file: /dev/stdin\r\n   Output file: out\r\n");
  EXPECT_FALSE(dir.exists("out"));
}

// With the console as the output file, the lines come between the input
// size and the figures, in the order the run makes them.
TEST(TxtcleanExe, ConsoleAsOutputKeepsItsOrder) {
  testkit::ScratchDir dir;
  dir.write("in", "A\nB");
  auto r = dir.run(kExe, {"in", "/dev/stdout"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner +
                       "    Input file: in\r\n   Output file: /dev/stdout\r\n"
                       "    Input size: 3\r\nA\r\nB\r\n   Output size: 6\r\n"
                       "  Lines number: 2\r\n  Longest line: 1\r\n  Average line: 3.00\r\n");
}

// The average is the real one on both sides of 16 MiB of output: few long
// lines still get one, and it never exceeds the longest line.
TEST(TxtcleanExe, AverageLineOfLargeOutputs) {
  struct Case {
    std::size_t lines, length, last_length;
    std::string report;
  };
  const Case cases[] = {
      // 254 lines of 65,792 bytes and one of 65,538 make 16,777,216 bytes.
      {255, 65792, 65538,
       "    Input size: 16776960\r\n   Output size: 16777216\r\n  Lines number: 255\r\n"
       "  Longest line: 65792\r\n  Average line: 65793.00\r\n"},
      {300, 60000, 60000,
       "    Input size: 18000299\r\n   Output size: 18000600\r\n  Lines number: 300\r\n"
       "  Longest line: 60000\r\n  Average line: 60002.00\r\n"},
  };
  for (const Case& c : cases) {
    testkit::ScratchDir dir;
    std::string in;
    for (std::size_t i = 1; i < c.lines; ++i) in += std::string(c.length, 'x') + "\n";
    in += std::string(c.last_length, 'y');
    dir.write("in", in);
    auto r = dir.run(kExe, {"in", "out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner + "    Input file: in\r\n   Output file: out\r\n" + c.report);
  }
}

// Bytes a cheap generator makes: mostly text, a control byte now and then.
std::string binary_data(std::size_t size) {
  std::string data(size, '\0');
  std::uint32_t x = 12345;
  for (char& c : data) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return data;
}

// Stopped at any moment of a run over its own input, the tool leaves the
// file either as it was or holding the whole result. SIGINT, SIGTERM and
// SIGHUP also take the unfinished new file away, and the run ends by that
// signal; only SIGKILL, which no program can catch, may leave it behind.
TEST(TxtcleanExe, StoppedInPlaceRunLeavesOriginalOrResult) {
  testkit::ScratchDir dir;
  const std::string original = binary_data(8u << 20);
  // An undisturbed in-place run gives the result and how long a run takes.
  dir.write("ref.asc", original);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(dir.run(kExe, {"ref.asc"}).status, 0);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  const std::string result = testkit::read_file(dir.file("ref.asc"));
  ASSERT_NE(result, original);
  std::filesystem::remove(dir.file("ref.asc"));

  std::mt19937 random(2024);
  std::uniform_int_distribution<long> moment(0, took.count() * 5 / 4);
  int interrupted = 0;
  for (int round = 0; round < 16; ++round) {
    const int sig = (int[]){SIGKILL, SIGINT, SIGTERM, SIGHUP}[round % 4];
    dir.write("x.asc", original);
    testkit::StartOptions quiet;
    quiet.cwd = dir.path();
    const pid_t pid = testkit::start(kExe, {"x.asc"}, quiet);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(pid, sig);
    const int status = testkit::wait_status(pid);
    const std::string now = testkit::read_file(dir.file("x.asc"));
    EXPECT_TRUE(now == original || now == result) << "round " << round << ": " << now.size();
    if (sig == SIGKILL) {
      for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with(".x.asc.")) std::filesystem::remove(e.path());
      continue;
    }
    if (WIFSIGNALED(status)) {
      ++interrupted;
      EXPECT_EQ(WTERMSIG(status), sig) << "round " << round;
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "round " << round << ": a file was left beside the input";
  }
  EXPECT_GT(interrupted, 0) << "no interrupt came while a run was going";
}

// One FIFO as input and output cannot be cleaned onto itself: refused at
// once, before the tool waits on it.
TEST(TxtcleanExe, SameFifoIsRefusedWithoutWaiting) {
  testkit::ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.file("ff").c_str(), 0600), 0);
  auto r = dir.run("/usr/bin/timeout", {"-s", "KILL", "10", kExe, "ff", "ff"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + "    Input file: ff\r\n   Output file: ff\r\n");
  EXPECT_EQ(r.err, "Can't clean a pipe onto itself: ff\r\n");
}

// On a file system too full for the result, or without room for one more
// file, an in-place run fails with the reason and the source stays whole.
TEST(TxtcleanExe, InPlaceOnAFullFileSystemKeepsTheSource) {
  // 400 KiB of line feeds clean to 800 KiB, more than a 1 MiB file system
  // holding the source has left.
  const std::string source(400u << 10, '\n');
  const std::string options[] = {"size=1m", "size=1m,nr_inodes=2"};  // root and source only
  for (const std::string& o : options) {
    testkit::ScratchDir dir;
    testkit::SmallTmpfs fs(dir.file("fs"), o);
    if (!fs.mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    dir.write("fs/x.asc", source);
    auto r = dir.run(kExe, {"fs/x.asc"});
    EXPECT_EQ(r.status, 1) << o;
    EXPECT_TRUE(r.err.ends_with("fs/x.asc: No space left on device\r\n")) << o << "\n" << r.err;
    EXPECT_EQ(dir.read("fs/x.asc"), source) << o;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fs.path()),
                            std::filesystem::directory_iterator()),
              1)
        << o;
  }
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
