/*
 * Tests the conversion core through its public functions only: option parsing, output naming, and
 * the BMP bytes that build_bmp writes into an ImageBuffer. Each picture test builds a screen in
 * memory, converts it, and reads header fields or pixel bytes back at fixed offsets. The pixel
 * data starts at 118 for the two 4-bit layouts and at 62 for monochrome, that is 54 header bytes
 * plus 16 or 2 palette entries of four bytes each. No file is read or written.
 */
#include "rastor/rastor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rastor {
namespace {

// BMP fields are little-endian; the top byte is widened first so that a byte of 0x80 or more
// shifted by 24 does not land in the sign bit of a promoted int.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

// Leaves every bitmap byte zero, so the whole screen shows paper and depends only on the
// attribute. In the colour mode that gives bytes of 119 (0x77), two pixels of index 7 each.
zxscreen::Screen white_screen() {
  zxscreen::Screen s{};
  std::fill(s.begin() + zxscreen::kBitmapSize, s.end(), zxscreen::kDefaultAttr);
  return s;
}

// Eighteen spellings cover the thirteen options. The rejected names fail in different ways: "-8"
// is outside 0..7, "-x" is unknown, "-", "--i", "-ii" and "-m " have the wrong length, and "/m"
// does not start with a dash.
TEST(RastorOptions, ThirteenOptionsInEitherCaseEverythingElseIsAFile) {
  Settings s;
  const char* const options[] = {"-n", "-i", "-c", "-g", "-m", "-0", "-1", "-2", "-3",
                                 "-4", "-5", "-6", "-7", "-N", "-I", "-C", "-G", "-M"};
  for (const char* o : options) EXPECT_TRUE(apply_option(o, s)) << o;
  const char* const files[] = {"-8", "-x", "-", "--i", "i", "-ii", "-m ", "", "/m"};
  for (const char* f : files) EXPECT_FALSE(apply_option(f, s)) << f;

  Settings t;
  EXPECT_EQ(t.border, kNoBorder);
  apply_option("-I", t);
  EXPECT_EQ(t.inverse_mask, 7);
  apply_option("-G", t);
  EXPECT_EQ(t.mode, ColourMode::kGrey);
  apply_option("-5", t);
  apply_option("-0", t);  // a later border option only changes the colour
  EXPECT_EQ(t.border, 0);
  apply_option("-M", t);
  apply_option("-n", t);
  // Each kind of option changes only its own field: -M and -n leave the border from -0 in place.
  EXPECT_EQ(t.mode, ColourMode::kMono);
  EXPECT_EQ(t.inverse_mask, 0);
  EXPECT_EQ(t.border, 0);
  apply_option("-c", t);
  EXPECT_EQ(t.mode, ColourMode::kColour);
}

TEST(RastorOutputName, ShortExtensionReplacedLongOneKept) {
  struct Case {
    const char* arg;
    const char* name;
  };
  // Only a dot among the last four characters counts. In "ab.cde" the scan meets 'e', 'd', 'c' and
  // then the dot, so "ab" is kept. "pic.data" has no dot in "data", so ".bmp" is appended. In
  // "a.b/c" the slash stops the scan before the dot is reached.
  const Case cases[] = {
      {"GAME.SCR", "GAME.bmp"}, {"a.b.c", "a.b.bmp"},
      {"name", "name.bmp"},     {"pic.data", "pic.data.bmp"},
      {"x.bmp", "x.bmp"},       {"ab.cde", "ab.bmp"},
      {".scr", ".bmp"},         {"abc.", "abc.bmp"},
      {"a.", "a.bmp"},          {"", ".bmp"},
      {"d/x.scr", "d/x.bmp"},   {"../s", "../s.bmp"},
      {"a.b/c", "a.b/c.bmp"},   {"dir.x/file", "dir.x/file.bmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(output_name(c.arg), c.name) << c.arg;
}

TEST(RastorBmp, HeaderOfTheColourPictureByteForByte) {
  ImageBuffer buffer;
  auto image = build_bmp(white_screen(), Settings{}, buffer);
  ASSERT_EQ(image.size(), 24694u);
  // 24694 is 0x6076, and the pixel offset 118 is 54 plus 16 entries of four bytes. Each palette
  // entry is stored blue, green, red, then a zero.
  const std::
      vector<std::uint8_t>
          want = {'B', 'M', 0x76, 0x60, 0,   0,    0,   0, 0,   0,   118, 0, 0,   0,  // file header
                  40,  0,   0,    0,    0,   1,    0,   0, 192, 0,   0,   0, 1,   0,
                  4,   0,  // size, 256 x 192, 1 plane, 4 bits
                  0,   0,   0,    0,    0,   0x60, 0,   0, 0,   0,   0,   0, 0,   0,
                  0,   0,                                   // no compression, 24576 bytes
                  0,   0,   0,    0,    0,   0,    0,   0,  // colours used, important
                  0,   0,   0,    0,    195, 0,    0,   0, 0,   0,   195, 0, 195, 0,
                  195, 0,  // black, blue, red, magenta
                  0,   195, 0,    0,    195, 195,  0,   0, 0,   195, 195, 0, 195, 195,
                  195, 0,   0,    0,    0,   0,    255, 0, 0,   0,   0,   0, 255, 0,
                  255, 0,   255,  0,    0,   255,  0,   0, 255, 255, 0,   0, 0,   255,
                  255, 0,   255,  255,  255, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.begin() + 118), want);
}

TEST(RastorBmp, FourLayoutsAndTheirPalettes) {
  struct Case {
    ColourMode mode;
    std::uint8_t mask;
    int border;
    std::uint32_t file_size, offset, width, height, bits, image_size;
    std::vector<std::uint8_t> palette_start;  // the first two entries
  };
  const int kNone = kNoBorder;
  // The file sizes follow from row bytes times height plus the offset: 160 x 240 + 118 = 38518 and
  // 40 x 240 + 62 = 9662. Inverse swaps the two monochrome palette entries, but it leaves the
  // colour palette as it is.
  const Case cases[] = {
      {ColourMode::kGrey, 0, kNone, 24694, 118, 256, 192, 4, 24576, {0, 0, 0, 0, 28, 28, 28, 0}},
      {ColourMode::kGrey, 0, 2, 38518, 118, 320, 240, 4, 38400, {0, 0, 0, 0, 28, 28, 28, 0}},
      {ColourMode::kColour, 7, 6, 38518, 118, 320, 240, 4, 38400, {0, 0, 0, 0, 195, 0, 0, 0}},
      {ColourMode::kMono, 0, kNone, 6206, 62, 256, 192, 1, 6144, {0, 0, 0, 0, 255, 255, 255, 0}},
      {ColourMode::kMono, 7, kNone, 6206, 62, 256, 192, 1, 6144, {255, 255, 255, 0, 0, 0, 0, 0}},
      {ColourMode::kMono, 7, 7, 9662, 62, 320, 240, 1, 9600, {255, 255, 255, 0, 0, 0, 0, 0}},
  };
  ImageBuffer buffer;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << int(c.mode) << " mask " << int(c.mask) << " border " << c.border);
    auto image = build_bmp(white_screen(), Settings{c.mask, c.mode, c.border}, buffer);
    ASSERT_EQ(image.size(), c.file_size);
    EXPECT_EQ(le32(image, 2), c.file_size);
    EXPECT_EQ(le32(image, 10), c.offset);
    EXPECT_EQ(le32(image, 18), c.width);
    EXPECT_EQ(le32(image, 22), c.height);
    EXPECT_EQ(image[28], c.bits);
    EXPECT_EQ(le32(image, 34), c.image_size);
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 54, image.begin() + 62), c.palette_start);
  }
}

// Counts the pixel bytes of a bordered picture inside and outside the
// screen's area that differ from the expected values.
void expect_framed(std::span<const std::uint8_t> pixels, std::size_t row_bytes,
                   std::size_t screen_column, std::size_t screen_bytes, std::uint8_t border,
                   std::uint8_t inside) {
  // The screen fills rows 24..215 of the 240. Horizontally it starts after the 32 border pixels:
  // byte 16 at 4 bits per pixel and byte 4 at 1 bit.
  for (std::size_t row = 0; row < 240; ++row)
    for (std::size_t col = 0; col < row_bytes; ++col) {
      bool in =
          row >= 24 && row < 216 && col >= screen_column && col < screen_column + screen_bytes;
      ASSERT_EQ(pixels[row * row_bytes + col], in ? inside : border) << row << "," << col;
    }
}

TEST(RastorBmp, BorderBytesInEveryMode) {
  zxscreen::Screen empty = white_screen();
  ImageBuffer buffer;

  auto plain = build_bmp(empty, Settings{}, buffer);
  EXPECT_TRUE(std::all_of(plain.begin() + 118, plain.end(), [](auto b) { return b == 119; }));
  auto inverse = build_bmp(empty, Settings{7, ColourMode::kColour, kNoBorder}, buffer);
  EXPECT_TRUE(std::all_of(inverse.begin() + 118, inverse.end(), [](auto b) { return b == 0; }));

  // Colour, inverse, border 1: the border stays blue, the screen inverts.
  auto blue = build_bmp(empty, Settings{7, ColourMode::kColour, 1}, buffer);
  // The border byte is 0x11 times the border number, 0x11 for blue, and it is not touched by the
  // inverse mask; only the screen inside turns to 0x00.
  expect_framed(blue.subspan(118), 160, 16, 128, 0x11, 0x00);
  auto grey3 = build_bmp(empty, Settings{0, ColourMode::kGrey, 3}, buffer);
  expect_framed(grey3.subspan(118), 160, 16, 128, 0x33, 0x77);

  // Monochrome: odd border numbers set every bit, even ones clear them; the
  // screen's bits go in unchanged, and -i changes only the palette.
  zxscreen::Screen ink = empty;
  std::fill(ink.begin(), ink.begin() + zxscreen::kBitmapSize, 0xFF);
  // The same bytes are expected for both masks, because in monochrome the mask only picks the
  // palette.
  for (std::uint8_t mask : {0, 7}) {
    auto odd = build_bmp(empty, Settings{mask, ColourMode::kMono, 5}, buffer);
    expect_framed(odd.subspan(62), 40, 4, 32, 0xFF, 0x00);
    auto even = build_bmp(ink, Settings{mask, ColourMode::kMono, 4}, buffer);
    expect_framed(even.subspan(62), 40, 4, 32, 0x00, 0xFF);
  }
}

TEST(RastorBmp, MonochromeRowsAreScreenLinesBottomUp) {
  zxscreen::Screen s = white_screen();
  s[0] = 0x81;     // line 0, first byte
  s[256] = 0x42;   // line 1
  s[32] = 0x24;    // line 8
  s[6143] = 0x18;  // line 191, last byte
  ImageBuffer buffer;
  auto image = build_bmp(s, Settings{0, ColourMode::kMono, kNoBorder}, buffer);
  auto pixels = image.subspan(62);
  EXPECT_EQ(pixels[191 * 32], 0x81);
  EXPECT_EQ(pixels[190 * 32], 0x42);
  EXPECT_EQ(pixels[183 * 32], 0x24);
  EXPECT_EQ(pixels[31], 0x18);
  // All 6144 bytes are zero except the four set above.
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), 6140);

  auto framed = build_bmp(s, Settings{0, ColourMode::kMono, 2}, buffer).subspan(62);
  EXPECT_EQ(framed[215 * 40 + 4], 0x81);
  EXPECT_EQ(framed[214 * 40 + 4], 0x42);
  EXPECT_EQ(framed[24 * 40 + 35], 0x18);
}

}  // namespace
}  // namespace rastor
