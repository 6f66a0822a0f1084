#include <gtest/gtest.h>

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
