// Runs the six built executables in scratch folders and checks their exact
// console bytes, output files and exit statuses.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {

using testkit::crlf;

struct ToolCase {
  std::string exe;
  std::string banner;  // title lines as the console shows them
  std::string usage;   // the three usage lines
};

const ToolCase kTools[] = {
    {B16DUMP_EXE,
     "\nTrevik soft: b16dump prevadac\nKazdy bajt rozpise do dvoch hexa cislic\n",
     "Pouzitie: b16dump file1 file2\nfile1 = zdrojovy binarny sibor\n"
     "file2 = cielovy hexadeximalny vypis\n"},
    {B10DUMP_EXE,
     "\nTrevik soft: b10dump prevadac\nKazdy bajt rozpise do desiatkovych cislic\n",
     "Pouzitie: b10dump file1 file2\nfile1 = zdrojovy binarny sibor\n"
     "file2 = cielovy desiatkovy vypis\n"},
    {B2DUMP_EXE,
     "\nTrevik soft: b2dump prevadac\nKazdy bajt rozpise do osmich binarnych cislic\n",
     "Pouzitie: b2dump file1 file2\nfile1 = zdrojovy subor\nfile2 = cielovy binarny vypis\n"},
    {S10DUMP_EXE,
     "\nTrevik soft: b10dump prevadac\nKazdy bajt vypise ako znamiekove cislo\n",
     "Pouzitie: s10dump file1 file2\nfile1 = zdrojovy binarny sibor\n"
     "file2 = cielovy znamienkovy vypis\n"},
    {W16DUMP_EXE,
     "\nTrevik soft: w16dump prevadac\nKazdy word rozpise do hexadecimalnych cislic\n",
     "Pouzitie: w16dump file1 file2\nfile1 = zdrojovy binarny sibor\n"
     "file2 = cielovy hexadeximalny vypis\n"},
    {B16LOAD_EXE,
     "\nTrevik soft: b16load prevadac\nKazde dve hexa cislice spocita do bajtu\n",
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
      {kTools[5], " 41 0A FF\r\n\x1a" "7", "\x41\x0A\xFF"},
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
      {{"missing.bin", "out.txt"}, line("missing.bin", "out.txt") + "Nemozem otvorit missing.bin\n",
       ""},
      {{"in.bin", "in.bin"},
       line("in.bin", "in.bin") + "Zdrojovy a cielovy subor je ten isty: in.bin\n", ""},
      // Another spelling of the same file is caught as well.
      {{"in.bin", "./in.bin"},
       line("in.bin", "./in.bin") + "Zdrojovy a cielovy subor je ten isty: ./in.bin\n", ""},
      {{"in.bin", "no/dir/out.txt"},
       line("in.bin", "no/dir/out.txt") + "Nemozem otvorit no/dir/out.txt\n", ""},
      {{"in.bin", "/dev/full"}, line("in.bin", "/dev/full") + "Chyba pri zapise /dev/full\n", ""},
      // Reading address 0 of the process's own memory fails with EIO: a
      // read error, not the end of the input.
      {{"/proc/self/mem", "out.txt"}, line("/proc/self/mem", "out.txt"),
       "/proc/self/mem: Input/output error\n"},
  };
  const std::string input = "\x41\x0A\xFF 41 0A";
  for (const ToolCase& tool : kTools) {
    for (const Case& c : cases) {
      testkit::ScratchDir dir;
      dir.write("in.bin", input);
      if (c.args[0] == "missing.bin") dir.write("out.txt", "keep");
      auto r = dir.run(tool.exe, c.args);
      EXPECT_EQ(r.out, crlf(tool.banner + c.out)) << tool.exe << " " << c.args[1];
      EXPECT_EQ(r.err, crlf(c.err)) << tool.exe;
      EXPECT_EQ(r.status, 1) << tool.exe << " " << c.args[0] << " " << c.args[1];
      EXPECT_EQ(dir.read("in.bin"), input) << tool.exe;
      if (c.args[0] == "missing.bin") {
        EXPECT_EQ(dir.read("out.txt"), "keep");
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

}  // namespace
