// Lost output is a failure, in every tool: with standard output on a full
// device, or with the output file on one, a run ends with status 1 and
// says why on standard error, leaves its input as it was, and never dies
// by a signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

#include "suite/tools.h"
#include "testkit/testkit.h"

namespace {

// The last line is a listing line, so lstconv has something to write too.
const std::string kInput =
    "some text\r\nwith  two   lines\n\xff\x01 ;comment\n00012 8000 C9          start  ret\n";
const std::string kNoSpace = "No space left on device";

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A working folder with a text input "in", a screen "s.scr" and its
// monochrome picture "m.bmp".
struct Fixture {
  testkit::ScratchDir dir;
  Fixture() {
    dir.write("in", kInput);
    std::string screen(6912, '\0');
    for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<char>(i * 7 % 251);
    dir.write("s.scr", screen);
    testkit::RunResult r = dir.run(suite::tool_path("RASTOR"), {"-m", "s.scr"});
    EXPECT_EQ(r.status, 0) << r.out;
    if (dir.exists("s.bmp")) dir.write("m.bmp", dir.read("s.bmp"));
    ::unlink(dir.file("s.bmp").c_str());
  }
};

// A run of each console tool that succeeds with a normal standard output.
struct ToolRun {
  std::string tool;
  std::vector<std::string> args;
  std::string stdin_data;
};

std::vector<ToolRun> working_runs() {
  return {
      {"LINORD", {"in", "out"}, ""},
      {"RASTOR", {"s.scr"}, ""},
      {"monoscr", {"m.bmp"}, ""},
      {"PREHOD", {"in", "out", "two", "2"}, ""},
      {"ODKROJ", {"in", "out", "0", "4"}, ""},
      {"txtclean", {"in", "out"}, ""},
      {"gapfold", {"in", "out"}, ""},
      {"charstat", {"in"}, ""},
      {"b16dump", {"in", "out"}, ""},
      {"b10dump", {"in", "out"}, ""},
      {"b2dump", {"in", "out"}, ""},
      {"s10dump", {"in", "out"}, ""},
      {"w16dump", {"in", "out"}, ""},
      {"b16load", {"in", "out"}, ""},
      {"lstconv", {"in", "out"}, ""},
      {"guidflip", {"20d04fe0-3aea-1069-a2d8-08002b30309d"}, ""},
      {"speechgen", {}, "2\n"},
      {"ddmodes", {}, ""},
  };
}

TEST(EveryTool, WorkingRunsSucceedOnAnOrdinaryConsole) {
  // The runs below must be sound to begin with, or the failures they are
  // made to meet would prove nothing (ddmodes has no display here).
  for (const ToolRun& c : working_runs()) {
    if (c.tool == "ddmodes") continue;
    Fixture f;
    testkit::RunOptions options;
    options.stdin_data = c.stdin_data;
    testkit::RunResult r = f.dir.run(suite::tool_path(c.tool), c.args, options);
    EXPECT_EQ(r.status, 0) << c.tool << "\n" << r.out << r.err;
  }
}

TEST(EveryTool, FullStandardOutputEndsWithStatusOneAndOneLine) {
  std::vector<std::string> covered;
  for (const ToolRun& c : working_runs()) {
    Fixture f;
    testkit::RunOptions options;
    options.stdin_data = c.stdin_data;
    options.env = {"DISPLAY="};
    options.shell_prefix = "exec >/dev/full;";
    testkit::RunResult r = f.dir.run(suite::tool_path(c.tool), c.args, options);
    EXPECT_EQ(r.status, 1) << c.tool;
    EXPECT_EQ(r.err.substr(r.err.find_last_of('\n', r.err.size() - 2) + 1),
              "standard output: No space left on device\r\n")
        << c.tool << "\n"
        << r.err;
    EXPECT_EQ(count(r.err, kNoSpace), 1u) << c.tool << "\n" << r.err;
    EXPECT_EQ(f.dir.read("in"), kInput) << c.tool;
    covered.push_back(c.tool);
  }
  // The window tool writes nothing on standard output; every other tool is here.
  covered.push_back("PixPeek");
  std::vector<std::string> all = suite::tool_names();
  std::sort(all.begin(), all.end());
  std::sort(covered.begin(), covered.end());
  EXPECT_EQ(covered, all);
}

TEST(EveryTool, FullOutputFileEndsWithStatusOneAndTheReason) {
  for (const ToolRun& c : working_runs()) {
    Fixture f;
    std::vector<std::string> args = c.args;
    // Tools that name their output themselves write it through a link.
    if (c.tool == "RASTOR") {
      ASSERT_EQ(::symlink("/dev/full", f.dir.file("s.bmp").c_str()), 0);
    } else if (c.tool == "monoscr") {
      ASSERT_EQ(::symlink("/dev/full", f.dir.file("OUT.ZXS").c_str()), 0);
    } else if (args.size() >= 2 && args[1] == "out") {
      args[1] = "/dev/full";
    } else {
      continue;  // no output file
    }
    testkit::RunResult r = f.dir.run(suite::tool_path(c.tool), args);
    EXPECT_EQ(r.status, 1) << c.tool << "\n" << r.out << r.err;
    EXPECT_EQ(count(r.err, kNoSpace), 1u) << c.tool << "\n" << r.out << r.err;
    EXPECT_EQ(f.dir.read("in"), kInput) << c.tool;
  }
}

}  // namespace
