#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testkit/testkit.h"

namespace {

const std::string kExe = GAPFOLD_EXE;
const std::string kBanner = "\r\nTrevik: Inteligentny tabulatorovac medzier\r\n";

std::string summary(const std::string& in, const std::string& out) {
  return kBanner + "Tabulatorujem medzery zo suboru " + in + " do suboru " + out +
         "\r\n(% = 1 riadok) ";
}

TEST(GapfoldExe, FoldsAFile) {
  testkit::ScratchDir dir;
  dir.write("in.txt", "int  main()\r\n{\r\n        return 0;\r\n}\r\n");
  auto r = dir.run(kExe, {"in.txt", "out.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, summary("in.txt", "out.txt") + "%%%%\r\n");
  EXPECT_EQ(dir.read("out.txt"), "int  main()\r\n{\r\n\treturn 0;\r\n}\r\n");
}

TEST(GapfoldExe, EmptyInput) {
  testkit::ScratchDir dir;
  dir.write("in", "");
  auto r = dir.run(kExe, {"in", "out"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, summary("in", "out") + "\r\n");
  EXPECT_EQ(dir.read("out"), "");
}

TEST(GapfoldExe, UsageUnlessTwoArguments) {
  testkit::ScratchDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"a"}, {"a", "b", "c"}}) {
    auto r = dir.run(kExe, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, kBanner + "Pouzitie: gapfold input-file output-file\r\n");
  }
}

// A quoted pattern is expanded before the arguments are counted: two
// matches make an input and an output, three make a usage error.
TEST(GapfoldExe, ExpandsWildcards) {
  testkit::ScratchDir dir;
  dir.write("a1", "x        y\n");
  dir.write("a2", "old");
  auto r = dir.run(kExe, {"a*"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, summary("a1", "a2") + "%\r\n");
  EXPECT_EQ(dir.read("a2"), "x\t y\r\n");
  dir.write("a3", "");
  r = dir.run(kExe, {"a?"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + "Pouzitie: gapfold input-file output-file\r\n");
}

// An open failure says so on standard output and gives the system's
// reason on standard error; a missing input leaves the output untouched.
TEST(GapfoldExe, OpenFailures) {
  struct Case {
    std::string in, out, err;
  };
  const Case cases[] = {
      {"nope", "out", "nope: No such file or directory"},
      {"in", "no/dir/out", "no/dir/out: No such file or directory"},
      {"sub", "out", "sub: Is a directory"},
      {"in", "sub", "sub: Is a directory"},
  };
  for (const Case& c : cases) {
    testkit::ScratchDir dir;
    dir.write("in", "a\n");
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
    if (c.out == "out") dir.write("out", "keep");
    auto r = dir.run(kExe, {c.in, c.out});
    EXPECT_EQ(r.status, 1) << c.in << " " << c.out;
    EXPECT_EQ(r.out, summary(c.in, c.out) + "Nemozem otvorit " + c.err.substr(0, c.err.find(':')) +
                         "\r\n");
    EXPECT_EQ(r.err, c.err + "\r\n");
    if (c.out == "out") {
      EXPECT_EQ(dir.read("out"), "keep");
    }
  }
}

TEST(GapfoldExe, ReadFailure) {
  // The start of a process's own memory opens but fails to read (EIO).
  testkit::ScratchDir dir;
  auto r = dir.run(kExe, {"/proc/self/mem", "out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, summary("/proc/self/mem", "out") + "\r\n");
  EXPECT_EQ(r.err, "/proc/self/mem: Input/output error\r\n");
}

// A pipe is read like a file, in blocks that end anywhere, up to its end byte 1A.
TEST(GapfoldExe, ReadsAPipe) {
  testkit::ScratchDir dir;
  std::string line = "a       b\r\n";
  std::string text, want;
  for (int i = 0; i < 40000; ++i) text += line;
  for (int i = 0; i < 40000; ++i) want += "a\tb\r\n";
  testkit::RunOptions options;
  options.stdin_data = text +
                       "\x1a"
                       "tail";
  auto r = dir.run(kExe, {"/dev/stdin", "out"}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, summary("/dev/stdin", "out") + std::string(40000, '%') + "\r\n");
  EXPECT_TRUE(dir.read("out") == want);
}

// Byte 1A ends the text and nothing after it is read: a writer that keeps
// its pipe open, or goes on writing into it, does not hold the tool.
TEST(GapfoldExe, StopsReadingAPipeAtTheEndOfText) {
  testkit::ScratchDir dir;
  for (std::size_t more : {0u, 1000000u}) {
    testkit::RunOptions options;
    options.stdin_data = "a       b\r\n\x1a" + std::string(more, 'z');
    options.stdin_stays_open = true;
    options.kill_after_ms = 10000;
    auto r = dir.run(kExe, {"/dev/stdin", "out"}, options);
    EXPECT_EQ(r.status, 0) << more;
    EXPECT_EQ(r.err, "") << more;
    EXPECT_EQ(r.out, summary("/dev/stdin", "out") + "%\r\n") << more;
    EXPECT_EQ(dir.read("out"), "a\tb\r\n") << more;
  }
}

TEST(GapfoldExe, RefusesTheSameFile) {
  testkit::ScratchDir dir;
  dir.write("in", "a        b\n");
  for (std::string other : {"in", "./in"}) {
    auto r = dir.run(kExe, {"in", other});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, summary("in", other) +
                         "Vstupny a vystupny subor nesmu byt ten isty: " + other + "\r\n");
    EXPECT_EQ(dir.read("in"), "a        b\n");
  }
}

TEST(GapfoldExe, FullDiskFails) {
  testkit::ScratchDir dir;
  dir.write("in", "a\nb\n");
  auto r = dir.run(kExe, {"in", "/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, summary("in", "/dev/full") + "%%\r\n");
  EXPECT_EQ(r.err, "/dev/full: No space left on device\r\n");
}

}  // namespace
