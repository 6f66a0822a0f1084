#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "testkit/virtual_display.h"
#include "testkit/testkit.h"

namespace {

const std::string kExe = DDMODES_EXE;
const std::string kTitle = "\r\nTrevik: List of DirectDraw modes:\r\n\r\n";

// The creation error on standard output stays as it is; one line on
// standard error says which display could not be opened.
TEST(DdmodesExe, NoDisplayIsACreationErrorNamingTheDisplay) {
  testkit::ScratchDir dir;
  struct Case {
    const char* env;
    const char* shell_prefix;
    std::string err;
  };
  const Case cases[] = {
      {"DISPLAY=", "", "ddmodes: cannot open the display: DISPLAY is not set\r\n"},
      {"DISPLAY=:none", "", "ddmodes: cannot open the display :none\r\n"},
      {"DISPLAY=:0", "unset DISPLAY;", "ddmodes: cannot open the display: DISPLAY is not set\r\n"},
  };
  for (const Case& c : cases) {
    testkit::RunOptions options;
    options.env = {c.env};
    options.shell_prefix = c.shell_prefix;
    auto r = dir.run(kExe, {}, options);
    EXPECT_EQ(r.out, kTitle + "Error: DirectDrawCreate returns 1 0x1\r\n")
        << c.env << c.shell_prefix;
    EXPECT_EQ(r.err, c.err) << c.env << c.shell_prefix;
    EXPECT_EQ(r.status, 1);
  }
}

TEST(DdmodesExe, ListsTheVirtualDisplaysModes) {
  xtest::VirtualDisplay display("1024x768x24");
  if (!display.ok()) GTEST_SKIP() << display.problem();
  testkit::ScratchDir dir;
  testkit::RunOptions options;
  options.env = {display.env()};
  auto r = dir.run(kExe, {}, options);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(r.out.substr(0, kTitle.size()), kTitle);

  // Each line must be exactly what the mode line format makes of its own
  // four numbers: width right-aligned in six columns, height left-aligned
  // in six, bits per pixel right-aligned in three, refresh in five.
  auto well_formed = [](const std::string& text) {
    unsigned w = 0, h = 0, bpp = 0, hz = 0;
    if (std::sscanf(text.c_str(), "%u x %u %u bpp %u Hz", &w, &h, &bpp, &hz) != 4) return false;
    char want[80];
    std::snprintf(want, sizeof want, "%6u x %-6u %3u bpp %5u Hz\r", w, h, bpp, hz);
    return text == want;
  };
  std::istringstream rest(r.out.substr(kTitle.size()));
  std::string text;
  int count = 0;
  bool screen_mode = false;
  while (std::getline(rest, text)) {
    EXPECT_TRUE(well_formed(text)) << testing::PrintToString(text);
    // A depth of 24 is stored in 32 bits per pixel.
    if (text.find("  1024 x 768     32 bpp ") == 0) screen_mode = true;
    ++count;
  }
  EXPECT_GE(count, 1);
  EXPECT_TRUE(screen_mode) << r.out;
}

}  // namespace
