/*
 * Runs the built guidflip program in a scratch directory and checks the exact bytes it prints, its
 * empty standard error and its exit status. Each line feed of the library's output reaches the
 * console as CR LF. The status is 0 whether a conversion or the usage text is printed.
 */
#include <gtest/gtest.h>

#include "testkit/testkit.h"

namespace {

const std::string kExe = GUIDFLIP_EXE;

TEST(GuidflipExe, ConsoleBytesAndStatus) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"20d04fe0-3aea-1069-a2d8-08002b30309d"},
       "E0 4F D0 20 EA 3A 69 10 A2 D8 08 00 2B 30 30 9D \r\n"},
      {{"E0", "4F", "D0", "20", "EA", "3A", "69", "10", "A2", "D8", "08", "00", "2B", "30", "30",
        "9D"},
       "20d04fe0-3aea-1069-a2d8-08002b30309d\r\n"},
      {{},
       "\r\nUse:\r\n  guidflip.exe 20d04fe0-3aea-1069-a2d8-08002b30309d\r\n"
       "  guidflip.exe E0 4F D0 20 EA 3A 69 10 A2 D8 08 00 2B 30 30 9D\r\n"},
  };
  testkit::ScratchDir dir;
  for (const Case& c : cases) {
    auto r = dir.run(kExe, c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST(GuidflipExe, OddArgumentsEndWithUsageAndZero) {
  const std::vector<std::vector<std::string>> cases = {
      {std::string(10000, 'g')}, {""}, {"\xff\xfe\x80"}, {"a", "", "b"}};
  testkit::ScratchDir dir;
  for (const auto& args : cases) {
    auto r = dir.run(kExe, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, 8), "\r\nUse:\r\n");
    EXPECT_EQ(r.err, "");
  }
  std::vector<std::string> odd_bytes(16, std::string("\xc3\xa9\x80", 3));
  auto r = dir.run(kExe, odd_bytes);
  EXPECT_EQ(r.status, 0);
  // Each three-byte argument gives its first two bytes unchanged, since only ASCII letters change
  // case: 16 × 2 digits, 4 dashes and CR LF make 38 bytes.
  EXPECT_EQ(r.out.size(), 38u);
}

}  // namespace
