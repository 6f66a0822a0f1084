// Arguments are outside input: whatever a user types, every tool must end
// with one of its own statuses, never by a signal, and the sanitizer build
// must see no memory or undefined-behaviour fault on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "suite/tools.h"
#include "testkit/testkit.h"

namespace {

// A case per tool, so that ctest -j spreads the tools' runs.
class EachTool : public testing::TestWithParam<std::string> {};

TEST_P(EachTool, SurvivesOddArguments) {
  const std::string& tool = GetParam();
  const std::string long_arg(10000, 'x');
  const std::string long_digits = "/+" + std::string(40, '9');
  const std::vector<std::vector<std::string>> cases = {
      {long_arg},
      {""},
      {"\xff\xfe\x80"},
      {long_arg, long_arg},
      {"", ""},
      {"in", "", "", ""},
      {"\xff", long_arg, "", "\x80~"},
      {"in", "out", long_arg, long_arg},
      {"in", "out", "#fffffffffffffffffff", "0x"},
      {"in", "out", "~~~", "~4"},
      {long_digits, "/", "/-", "in"},
      {"-m", "-i", "-9", long_arg, "in"},
      {"*", "?", "[", "in", "out"},
  };
  testkit::ScratchDir dir;
  dir.write("in", "some text\r\nwith  two   lines\n\x1a");
  testkit::RunOptions options;
  options.env = {"DISPLAY="};  // the window tools must fail fast, not wait for a display
  for (const auto& args : cases) {
    testkit::RunResult r = dir.run(suite::tool_path(tool), args, options);
    std::string what = tool + " with " + std::to_string(args.size()) + " arguments, first " +
                       std::to_string(args.empty() ? 0 : args[0].size()) + " bytes long";
    EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 3) << what << ": status " << r.status;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << what << "\n" << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << what << "\n" << r.err;
    EXPECT_EQ(dir.read("in"), "some text\r\nwith  two   lines\n\x1a")
        << what << " changed its input";
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, EachTool, testing::ValuesIn(suite::tool_names()), suite::case_name);

}  // namespace
