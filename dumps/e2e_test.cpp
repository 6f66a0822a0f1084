// Runs the six built executables in scratch folders and checks their exact
// console bytes, output files and exit statuses.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "testkit/process.h"
#include "testkit/testkit.h"

namespace {

using testkit::crlf;

struct ToolCase {
  std::string exe;
  std::string banner;  // title lines as the console shows them
  std::string usage;   // the three usage lines
};

const ToolCase kTools[] = {
    {B16DUMP_EXE, "\nTrevik soft: b16dump prevadac\nKazdy bajt rozpise do dvoch hexa cislic\n",
     "Pouzitie: b16dump file1 file2\nfile1 = zdrojovy binarny sibor\n"
     "file2 = cielovy hexadeximalny vypis\n"},
    {B10DUMP_EXE, "\nTrevik soft: b10dump prevadac\nKazdy bajt rozpise do desiatkovych cislic\n",
     "Pouzitie: b10dump file1 file2\nfile1 = zdrojovy binarny sibor\n"
     "file2 = cielovy desiatkovy vypis\n"},
    {B2DUMP_EXE, "\nTrevik soft: b2dump prevadac\nKazdy bajt rozpise do osmich binarnych cislic\n",
     "Pouzitie: b2dump file1 file2\nfile1 = zdrojovy subor\nfile2 = cielovy binarny vypis\n"},
    {S10DUMP_EXE, "\nTrevik soft: b10dump prevadac\nKazdy bajt vypise ako znamiekove cislo\n",
     "Pouzitie: s10dump file1 file2\nfile1 = zdrojovy binarny sibor\n"
     "file2 = cielovy znamienkovy vypis\n"},
    {W16DUMP_EXE, "\nTrevik soft: w16dump prevadac\nKazdy word rozpise do hexadecimalnych cislic\n",
     "Pouzitie: w16dump file1 file2\nfile1 = zdrojovy binarny sibor\n"
     "file2 = cielovy hexadeximalny vypis\n"},
    {B16LOAD_EXE, "\nTrevik soft: b16load prevadac\nKazde dve hexa cislice spocita do bajtu\n",
     "Pouzitie: b16load file1 file2\nfile1 = zdrojovy hexaxdecinalny vypis\n"
     "file2 = cielovy binarny subor z vypisu\n"},
};

const std::string kSummary = "\nZdrojovy text: in.bin  Cielovy text: out.txt\n";

TEST(DumpsExe, ConvertsAndPrintsBannerAndSummary) {
  struct Case {
    const ToolCase& tool;
    std::string in, want;
  };
  const Case cases[] = {
      {kTools[0], "\x41\x0A\xFF", " 41 0A FF"},
      {kTools[1], "\x41\x0A\xFF", " 065 010 255"},
      {kTools[2], "\x41\x0A\xFF", " 01000001 00001010 11111111"},
      {kTools[3], "\x41\x0A\xFF", " 65      10      -1     "},
      {kTools[4], "\x34\x12\xAB", " 1234 00AB"},
      {kTools[5],
       " 41 0A FF\r\n\x1a"
       "7",
       "\x41\x0A\xFF"},
      {kTools[0], "", ""},
      {kTools[5], "", ""},
  };
  for (const Case& c : cases) {
    testkit::ScratchDir dir;
    dir.write("in.bin", c.in);
    auto r = dir.run(c.tool.exe, {"in.bin", "out.txt"});
    EXPECT_EQ(r.out, crlf(c.tool.banner + kSummary)) << c.tool.exe;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0) << c.tool.exe;
    EXPECT_EQ(dir.read("out.txt"), c.want) << c.tool.exe;
  }
}

TEST(DumpsExe, WrongArgumentCountPrintsUsageAndTouchesNothing) {
  const std::vector<std::vector<std::string>> arg_lists = {
      {}, {"in.bin"}, {"in.bin", "out.txt", "more.txt"}};
  for (const ToolCase& tool : kTools) {
    for (const auto& args : arg_lists) {
      testkit::ScratchDir dir;
      dir.write("in.bin", "AB");
      auto r = dir.run(tool.exe, args);
      EXPECT_EQ(r.out, crlf(tool.banner + tool.usage)) << tool.exe << " " << args.size();
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.status, 1);
      EXPECT_FALSE(dir.exists("out.txt"));
      EXPECT_FALSE(dir.exists("more.txt"));
    }
  }
}

TEST(DumpsExe, ExpandsWildcardsBeforeCountingArguments) {
  testkit::ScratchDir dir;
  dir.write("in.bin", "\x01");
  auto r = dir.run(B16DUMP_EXE, {"*.bin", "out.txt"});
  EXPECT_EQ(r.out, crlf(kTools[0].banner + kSummary));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("out.txt"), " 01");

  dir.write("second.bin", "\x02");
  r = dir.run(B16DUMP_EXE, {"*.bin", "out2.txt"});
  EXPECT_EQ(r.out, crlf(kTools[0].banner + kTools[0].usage));
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(dir.exists("out2.txt"));
}

// Every failure ends with one message and status 1; the input is never
// changed and a file2 that could not be reached keeps its bytes.
TEST(DumpsExe, FailuresEndWithMessageAndStatusOne) {
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
  };
  auto line = [](const std::string& a, const std::string& b) {
    return "\nZdrojovy text: " + a + "  Cielovy text: " + b + "\n";
  };
  const Case cases[] = {
      {{"missing.bin", "out.txt"},
       line("missing.bin", "out.txt") + "Nemozem otvorit missing.bin\n",
       "missing.bin: No such file or directory\n"},
      {{"sub", "out.txt"},
       line("sub", "out.txt") + "Nemozem otvorit sub\n",
       "sub: Is a directory\n"},
      {{"in.bin", "in.bin"},
       line("in.bin", "in.bin") + "Zdrojovy a cielovy subor je ten isty: in.bin\n",
       ""},
      // Another spelling of the same file is caught as well.
      {{"in.bin", "./in.bin"},
       line("in.bin", "./in.bin") + "Zdrojovy a cielovy subor je ten isty: ./in.bin\n",
       ""},
      {{"in.bin", "no/dir/out.txt"},
       line("in.bin", "no/dir/out.txt") + "Nemozem otvorit no/dir/out.txt\n",
       "no/dir/out.txt: No such file or directory\n"},
      {{"in.bin", "sub"}, line("in.bin", "sub") + "Nemozem otvorit sub\n", "sub: Is a directory\n"},
      {{"in.bin", "/dev/full"},
       line("in.bin", "/dev/full") + "Chyba pri zapise /dev/full\n",
       "/dev/full: No space left on device\n"},
      // Reading address 0 of the process's own memory fails with EIO: a
      // read error, not the end of the input.
      {{"/proc/self/mem", "out.txt"},
       line("/proc/self/mem", "out.txt"),
       "/proc/self/mem: Input/output error\n"},
  };
  const std::string input = "\x41\x0A\xFF 41 0A";
  for (const ToolCase& tool : kTools) {
    for (const Case& c : cases) {
      testkit::ScratchDir dir;
      dir.write("in.bin", input);
      ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
      if (c.args[0] == "missing.bin") dir.write("out.txt", "keep");
      auto r = dir.run(tool.exe, c.args);
      EXPECT_EQ(r.out, crlf(tool.banner + c.out)) << tool.exe << " " << c.args[1];
      EXPECT_EQ(r.err, crlf(c.err)) << tool.exe;
      EXPECT_EQ(r.status, 1) << tool.exe << " " << c.args[0] << " " << c.args[1];
      EXPECT_EQ(dir.read("in.bin"), input) << tool.exe;
      if (c.args[0] == "missing.bin") {
        EXPECT_EQ(dir.read("out.txt"), "keep");
      }
      if (c.args[0] == "sub") {
        EXPECT_FALSE(dir.exists("out.txt"));
      }
    }
  }
}

TEST(DumpsExe, EmptyInputIntoFullDeviceSucceeds) {
  testkit::ScratchDir dir;
  dir.write("in.bin", "");
  auto r = dir.run(B10DUMP_EXE, {"in.bin", "/dev/full"});
  EXPECT_EQ(r.status, 0);
}

TEST(DumpsExe, LoadGivesBackWhatDumpRead) {
  // Larger than one read block, so pairs and units cross block edges.
  std::mt19937 random(7);
  std::string data(300001, '\0');
  for (char& c : data) c = static_cast<char>(random());
  testkit::ScratchDir dir;
  dir.write("data.bin", data);
  ASSERT_EQ(dir.run(B16DUMP_EXE, {"data.bin", "data.hex"}).status, 0);
  EXPECT_EQ(dir.read("data.hex").size(), 3 * data.size());
  ASSERT_EQ(dir.run(B16LOAD_EXE, {"data.hex", "back.bin"}).status, 0);
  EXPECT_TRUE(dir.read("back.bin") == data);

  // A word dump loads back with the two bytes of each word swapped.
  dir.write("words.bin", "\x34\x12\x78\x56");
  ASSERT_EQ(dir.run(W16DUMP_EXE, {"words.bin", "words.hex"}).status, 0);
  ASSERT_EQ(dir.run(B16LOAD_EXE, {"words.hex", "swapped.bin"}).status, 0);
  EXPECT_EQ(dir.read("swapped.bin"), "\x12\x34\x56\x78");
}

// The title reaches the console before the tool waits on its input or
// writes its output, so a user sees it even while a FIFO has no writer yet,
// and console text and the dump keep their order on one stream.
TEST(DumpsExe, TitleComesBeforeTheDumpOnOneStream) {
  testkit::ScratchDir dir;
  dir.write("in.bin", "\x41\x0A\xFF");
  auto r = dir.run(B16DUMP_EXE, {"in.bin", "/dev/stdout"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, crlf(kTools[0].banner + "\nZdrojovy text: in.bin  Cielovy text: /dev/stdout\n") +
                       " 41 0A FF");
}

// Reads from `fd` until `want` bytes have come, the end, or `deadline`.
std::string read_until(int fd, std::size_t want, std::chrono::steady_clock::time_point deadline) {
  std::string got;
  char buf[4096];
  while (got.size() < want) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

TEST(DumpsExe, ShowsTheTitleWhileTheFifoWaitsAndReadsTheFifoToItsEnd) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::seconds(10);
  std::signal(SIGPIPE, SIG_IGN);
  testkit::ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  // Close-on-exec, so the tool holds only its own copies, on 1 and 2.
  int console[2];
  ASSERT_EQ(::pipe2(console, O_CLOEXEC), 0);
  testkit::StartOptions to_console;
  to_console.cwd = dir.path();
  to_console.console_fd = console[1];
  const pid_t pid = testkit::start(B16DUMP_EXE, {"fifo", "out.txt"}, to_console);
  ::close(console[1]);
  const std::string title =
      crlf(kTools[0].banner + "\nZdrojovy text: fifo  Cielovy text: out.txt\n");
  // Nobody has opened the FIFO for writing yet: the tool is waiting in its open.
  EXPECT_EQ(read_until(console[0], title.size(), deadline), title);

  // Then a writer comes and sends more than one read's worth.
  deadline = Clock::now() + std::chrono::seconds(20);
  std::string data(300000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 % 256);
  int writer = -1;
  while (writer < 0 && Clock::now() < deadline) {
    writer = ::open(dir.file("fifo").c_str(), O_WRONLY | O_NONBLOCK);
    if (writer < 0) ::usleep(10000);
  }
  if (writer >= 0) {
    // Non-blocking with a deadline: a tool that stopped reading fails the
    // test instead of hanging it.
    for (std::size_t at = 0; at < data.size() && Clock::now() < deadline;) {
      pollfd p{writer, POLLOUT, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      ssize_t n = ::write(writer, data.data() + at, data.size() - at);
      if (n < 0 && errno != EAGAIN) break;
      if (n > 0) at += static_cast<std::size_t>(n);
    }
    ::close(writer);
  }
  EXPECT_GE(writer, 0) << "the tool never opened the FIFO";
  EXPECT_EQ(read_until(console[0], 1, deadline), "") << "nothing more on the console";
  ::close(console[0]);

  int status = -1;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      FAIL() << "b16dump did not finish";
    }
    ::usleep(10000);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const char* digits = "0123456789ABCDEF";
  std::string want;
  for (unsigned char b : data) want += {' ', digits[b >> 4], digits[b & 15]};
  EXPECT_TRUE(dir.read("out.txt") == want);
  EXPECT_EQ(want.substr(0, 12), " 00 1F 3E 5D");
}

}  // namespace
