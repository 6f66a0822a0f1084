// "--help" and "--version", as the only argument, are what a user tries
// first: every tool answers on standard output with status 0, without a
// display, and makes no file and asks nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "suite/tools.h"
#include "testkit/testkit.h"

namespace {

class EachToolAbout : public testing::TestWithParam<std::string> {};

TEST_P(EachToolAbout, AnswersHelpAndVersionAlone) {
  const std::string& tool = GetParam();
  testkit::RunOptions options;
  // No display at all, and nothing on standard input: speechgen would wait
  // for its answer in vain, and a window tool would give up on the display.
  options.shell_prefix = "unset DISPLAY WAYLAND_DISPLAY;";
  struct Case {
    std::string arg;
    std::string want;  // the exact output, when it is known
  };
  for (const Case& c : {Case{"--help", ""}, Case{"--version", tool + " 1.0\r\n"}}) {
    testkit::ScratchDir dir;
    testkit::RunResult r = dir.run(suite::tool_path(tool), {c.arg}, options);
    const std::string what = tool + " " + c.arg;
    EXPECT_EQ(r.status, 0) << what << "\n" << r.out << r.err;
    EXPECT_EQ(r.err, "") << what;
    EXPECT_TRUE(testkit::names_in(dir.path()).empty()) << what << " made a file";
    if (!c.want.empty()) {
      EXPECT_EQ(r.out, c.want) << what;
      continue;
    }
    // Text lines with the console's CR LF ends, and no banner's empty line
    // in front.
    ASSERT_GE(r.out.size(), 10u) << what << ": " << r.out;
    EXPECT_NE(r.out.substr(0, 2), "\r\n") << what;
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "\r\n") << what;
    std::string lf = r.out;
    std::erase(lf, '\r');
    EXPECT_EQ(r.out, testkit::crlf(lf)) << what << ": a line end that is not CR LF";
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, EachToolAbout, testing::ValuesIn(suite::tool_names()),
                         suite::case_name);

// Only the lone word asks: a file named "--help" is still a file, reached
// as "./--help", and "--help" among other words is an ordinary argument.
TEST(EveryToolAbout, ALoneWordOnlyAsks) {
  testkit::ScratchDir dir;
  dir.write("--help", "abc");
  testkit::RunResult r = dir.run(suite::tool_path("charstat"), {"./--help"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("./--help = 3 bytes"), std::string::npos) << r.out;

  r = dir.run(suite::tool_path("ODKROJ"), {"--help", "part", "1", "2"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(dir.read("part"), "bc");
}

}  // namespace
