#include <gtest/gtest.h>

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

TEST(GapfoldExe, OpenFailures) {
  testkit::ScratchDir dir;
  auto r = dir.run(kExe, {"nope", "out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, summary("nope", "out") + "Nemozem otvorit nope\r\n");
  EXPECT_FALSE(dir.exists("out"));

  dir.write("in", "a\n");
  r = dir.run(kExe, {"in", "no/dir/out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, summary("in", "no/dir/out") + "Nemozem otvorit no/dir/out\r\n");

  // The start of a process's own memory opens but fails to read (EIO).
  r = dir.run(kExe, {"/proc/self/mem", "out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, summary("/proc/self/mem", "out") + "\r\n");
  EXPECT_EQ(r.err, "/proc/self/mem: Input/output error\r\n");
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
