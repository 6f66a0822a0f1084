#include "monoscr/monoscr.h"

#include <gtest/gtest.h>

#include <vector>

namespace monoscr {
namespace {

TEST(MonoscrScreen, RowsBottomUpFromOffset62AttributesWhiteOnBlack) {
  std::vector<std::uint8_t> file(62 + 6144, 0);
  for (std::size_t i = 0; i < 62; ++i) file[i] = 0xEE;  // header bytes never reach the screen
  file[62] = 0x81;                                      // first stored row: the bottom line, 191
  file[62 + 31] = 0x18;
  file[62 + 190 * 32] = 0x42;  // line 1
  file[62 + 191 * 32] = 0x24;  // the top line, 0
  file[62 + 183 * 32] = 0x99;  // line 8
  zxscreen::Screen s = screen_from_bmp(file);
  EXPECT_EQ(s[6112], 0x81);
  EXPECT_EQ(s[6143], 0x18);
  EXPECT_EQ(s[256], 0x42);
  EXPECT_EQ(s[0], 0x24);
  EXPECT_EQ(s[32], 0x99);
  EXPECT_EQ(std::count(s.begin(), s.begin() + 6144, 0), 6144 - 5);
  EXPECT_TRUE(std::all_of(s.begin() + 6144, s.end(), [](auto b) { return b == 7; }));
}

TEST(MonoscrScreen, ShortInputLeavesZeroes) {
  // 62 + 33 bytes: one whole row (line 191) and one byte of the next (line 190).
  std::vector<std::uint8_t> file(62 + 33, 0xFF);
  zxscreen::Screen s = screen_from_bmp(file);
  EXPECT_EQ(std::count(s.begin(), s.begin() + 6144, 0xFF), 33);
  EXPECT_EQ(s[6112 + 31], 0xFF);
  EXPECT_EQ(s[zxscreen::zx_line_offset(190)], 0xFF);
  EXPECT_EQ(s[zxscreen::zx_line_offset(190) + 1], 0x00);

  for (std::size_t size : {0u, 1u, 62u}) {
    zxscreen::Screen empty = screen_from_bmp(std::vector<std::uint8_t>(size, 0xFF));
    EXPECT_EQ(std::count(empty.begin(), empty.begin() + 6144, 0), 6144) << size;
    EXPECT_EQ(empty[6911], 7);
  }
}

}  // namespace
}  // namespace monoscr
