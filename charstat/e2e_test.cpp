#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testkit/testkit.h"

namespace {

using namespace std::string_literals;

const std::string kExe = CHARSTAT_EXE;
const std::string kBanner = "\r\nTrevik soft: Character counter 1.01\r\n";

// Whole runs: the files each case creates, the arguments, and the exact
// console bytes and status. Every table row is summed over all files.
TEST(CharstatExe, Runs) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      {{{"a.txt", "\n\nA"}, {"b.bin", "\0\x1a\xe9 A"s}},
       {"a.txt", "b.bin"},
       0,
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
       "  E9 \xe9 1\r\n",
       ""},
      // One name: no total line.
      {{{"a", "zz"}}, {"a"}, 0, "\r\n  a = 2 bytes\r\n\r\n  7A z 2\r\n", ""},
      // A missing name is reported and skipped; it still makes the total
      // line appear, adds nothing to it, and sets the exit status.
      {{{"a", "q"}},
       {"nope", "a"},
       1,
       "\r\n  a = 1 bytes\r\n\r\nTotal length = 1 bytes\r\n\r\n  71 q 1\r\n",
       "nope: No such file or directory\r\n"},
      {{{"e", ""}},
       {"e", "e"},
       0,
       "\r\n  e = 0 bytes\r\n  e = 0 bytes\r\n\r\nTotal length = 0 bytes\r\n\r\n",
       ""},
      {{{"a", "ab"}},
       {"a", "a"},
       0,
       "\r\n  a = 2 bytes\r\n  a = 2 bytes\r\n\r\nTotal length = 4 bytes\r\n\r\n"
       "  61 a 2\r\n  62 b 2\r\n",
       ""},
      // A quoted pattern is expanded, in sorted order.
      {{{"x2.txt", "b"}, {"x1.txt", "a"}, {"y.txt", "c"}},
       {"x?.txt"},
       0,
       "\r\n  x1.txt = 1 bytes\r\n  x2.txt = 1 bytes\r\n\r\nTotal length = 2 bytes\r\n"
       "\r\n  61 a 1\r\n  62 b 1\r\n",
       ""},
      // Brackets are ordinary characters: a name with them counts that
      // file, whether or not it holds "*" or "?", never a file they would
      // select as a class.
      {{{"a.txt", "a"}, {"[a].txt", "b"}},
       {"[a].txt"},
       0,
       "\r\n  [a].txt = 1 bytes\r\n\r\n  62 b 1\r\n",
       ""},
      {{{"a1.bin", "a"}, {"x1.bin", "x"}, {"[ax]1.bin", "c"}},
       {"[ax]*.bin"},
       0,
       "\r\n  [ax]1.bin = 1 bytes\r\n\r\n  63 c 1\r\n",
       ""},
      // Reading the start of a process's own memory fails with EIO: that
      // file's counts are incomplete, which the run reports.
      {{},
       {"/proc/self/mem"},
       1,
       "\r\n  /proc/self/mem = 0 bytes\r\n\r\n",
       "/proc/self/mem: Input/output error\r\n"},
      {{},
       {},
       1,
       "Use: charstat file1 file2 file3 ...\r\n"
       "Wildcards supported, counts will be written to stdout.\r\n",
       ""},
  };
  for (const Case& c : cases) {
    testkit::ScratchDir dir;
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    auto r = dir.run(kExe, c.args);
    std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.status, c.status) << label;
    EXPECT_EQ(r.out, kBanner + c.out) << label;
    EXPECT_EQ(r.err, c.err) << label;
  }
}

// A pipe reports no size; its size line, printed once it has been read to
// its end, shows the bytes it delivered. The run is then the run over the
// same bytes as a regular file, byte for byte: /dev/stdin is the one name
// for both.
TEST(CharstatExe, PipeGivesTheOutputOfTheSameBytesAsAFile) {
  testkit::ScratchDir dir;
  std::string bytes;
  for (std::size_t i = 0; i < 300'000; ++i) bytes += static_cast<char>(i * 7 % 253);
  dir.write("data", bytes);
  dir.write("b", "zz");
  testkit::RunOptions piped;
  piped.stdin_data = bytes;
  testkit::RunOptions from_file;
  from_file.shell_prefix = "exec <data;";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/dev/stdin"}, {"b", "/dev/stdin", "b"}}) {
    auto pipe = dir.run(kExe, args, piped);
    auto file = dir.run(kExe, args, from_file);
    EXPECT_EQ(file.status, 0);
    EXPECT_NE(file.out.find("  /dev/stdin = 300000 bytes\r\n"), std::string::npos) << file.out;
    EXPECT_EQ(pipe.out, file.out);
    EXPECT_EQ(pipe.err, file.err);
    EXPECT_EQ(pipe.status, file.status);
  }
}

// A FIFO is read to its end too, and the title is out before the tool
// waits for the FIFO's writer. The writer waits for the title (a while at
// most, and it gives up in the end, so the test cannot hang).
TEST(CharstatExe, FifoIsReadToItsEndAfterTheTitleIsOut) {
  testkit::ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  dir.write("data", "ab\nb");
  testkit::RunOptions writer;
  writer.shell_prefix = testkit::fifo_writer_after("counter", "cat data >fifo");
  auto r = dir.run(kExe, {"fifo"}, writer);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("seen"), "1\n");
  EXPECT_EQ(dir.read("console"),
            kBanner + "\r\n  fifo = 4 bytes\r\n\r\n  0A   1\r\n  61 a 1\r\n  62 b 2\r\n");
}

// A file large enough to be counted in two halves at once.
TEST(CharstatExe, LargeFileCountsExactly) {
  testkit::ScratchDir dir;
  std::string bytes;
  bytes.reserve(5 << 20);
  for (int i = 0; i < (5 << 19); ++i) bytes += "ab";
  bytes += 'c';
  dir.write("big", bytes);
  auto r = dir.run(kExe, {"big"});
  EXPECT_EQ(r.out, kBanner +
                       "\r\n  big = 5242881 bytes\r\n\r\n"
                       "  61 a 2621440\r\n  62 b 2621440\r\n  63 c 1\r\n");
  EXPECT_EQ(r.status, 0);
}

TEST(CharstatExe, FullStandardOutputFails) {
  testkit::ScratchDir dir;
  dir.write("a", "ab");
  testkit::RunOptions options;
  options.shell_prefix = "exec >/dev/full;";
  auto r = dir.run(kExe, {"a"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "standard output: No space left on device\r\n");
}

}  // namespace
