#include "zxscreen/zxscreen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include "cli/file.h"
#include "cli/io.h"
#include "testkit/testkit.h"

namespace zxscreen {
namespace {

Screen blank_screen(std::uint8_t attr) {
  Screen s{};
  std::fill(s.begin() + kBitmapSize, s.end(), attr);
  return s;
}

TEST(ZxOffsets, LinesAndCells) {
  struct Case {
    int y;
    std::size_t offset;
  };
  const Case lines[] = {{0, 0},     {1, 256},   {7, 1792},   {8, 32},     {9, 288},   {63, 2016},
                        {64, 2048}, {65, 2304}, {127, 4064}, {128, 4096}, {191, 6112}};
  for (const Case& c : lines) EXPECT_EQ(zx_line_offset(c.y), c.offset) << "line " << c.y;

  struct Cell {
    int x, y;
    std::size_t offset;
  };
  const Cell cells[] = {{0, 0, 6144}, {7, 7, 6144},  {8, 0, 6145},
                        {0, 8, 6176}, {17, 9, 6178}, {255, 191, 6911}};
  for (const Cell& c : cells)
    EXPECT_EQ(zx_attr_offset(c.x, c.y), c.offset) << "pixel " << c.x << "," << c.y;
}

TEST(ZxColour, InkPaperInverseBrightFlash) {
  struct Case {
    std::uint8_t attr;
    bool ink;
    std::uint8_t mask;
    std::uint8_t index;
  };
  const Case cases[] = {
      {0x38, false, kNormal, 7},  {0x38, true, kNormal, 0},     // white paper, black ink
      {0x47, true, kNormal, 15},  {0x47, false, kNormal, 8},    // bright white on bright black
      {0xC7, true, kNormal, 15},  {0xC7, false, kNormal, 8},    // flash changes nothing
      {0x09, true, kInverse, 6},  {0x09, false, kInverse, 6},   // blue inverts to yellow
      {0x49, true, kInverse, 14}, {0x49, false, kInverse, 14},  // inverse keeps bright
      {0x15, true, kNormal, 5},   {0x15, false, kNormal, 2},    // ink cyan, paper red
      {0x15, true, kInverse, 2},  {0x15, false, kInverse, 5},   // cyan <-> red
      {0x23, true, kInverse, 4},  {0x23, false, kInverse, 3},   // magenta <-> green
  };
  for (const Case& c : cases)
    EXPECT_EQ(zx_colour_index(c.attr, c.ink, c.mask), c.index)
        << "attr " << int(c.attr) << " ink " << c.ink << " mask " << int(c.mask);
}

TEST(ZxColour, PixelBitsAndTheirCells) {
  Screen s = blank_screen(0x38);
  s[0] = 0x80;                      // pixel (0, 0): bit 7 of the first byte
  s[6143] = 0x01;                   // pixel (255, 191): bit 0 of the last bitmap byte
  s[6911] = 0x4A;                   // bright, paper 1, ink 2
  s[zx_line_offset(9) + 2] = 0x20;  // pixel (18, 9)
  s[6144 + 32 + 2] = 0x21;          // its cell: paper 4, ink 1
  EXPECT_EQ(zx_pixel_colour(s, 0, 0, kNormal), 0);
  EXPECT_EQ(zx_pixel_colour(s, 1, 0, kNormal), 7);
  EXPECT_EQ(zx_pixel_colour(s, 255, 191, kNormal), 10);
  EXPECT_EQ(zx_pixel_colour(s, 254, 191, kNormal), 9);
  EXPECT_EQ(zx_pixel_colour(s, 18, 9, kNormal), 1);
  EXPECT_EQ(zx_pixel_colour(s, 17, 9, kNormal), 4);
  EXPECT_EQ(zx_pixel_colour(s, 18, 8, kNormal), 4);
}

TEST(ZxPalettes, BlueGreenRedZeroOrder) {
  // Index 1 is blue and index 2 red: the first byte of an entry is blue.
  EXPECT_EQ(kColourPalette[1], (PaletteEntry{195, 0, 0, 0}));
  EXPECT_EQ(kColourPalette[2], (PaletteEntry{0, 0, 195, 0}));
  EXPECT_EQ(kColourPalette[4], (PaletteEntry{0, 195, 0, 0}));
  EXPECT_EQ(kColourPalette[8], (PaletteEntry{0, 0, 0, 0}));
  EXPECT_EQ(kColourPalette[14], (PaletteEntry{0, 255, 255, 0}));
}

// What the grey table stands for, checked entry by entry rather than
// copied: every entry is a grey; each half (0-7 normal, 8-15 bright)
// starts at black, rises with the colour number in nearly even steps, and
// ends at the intensity of the matching colour half. The exact levels are
// pinned where RASTOR's pictures are decoded.
TEST(ZxPalettes, GreysRiseEvenlyToTheColourIntensityOfTheirHalf) {
  for (std::size_t i = 0; i < 16; ++i) {
    const PaletteEntry& e = kGreyPalette[i];
    EXPECT_TRUE(e[0] == e[1] && e[1] == e[2] && e[3] == 0) << "grey " << i << " is not a grey";
  }
  for (std::size_t half : {0u, 8u}) {
    const int top = kColourPalette[half + 7][0];  // white of this half: 195 or 255
    EXPECT_EQ(kGreyPalette[half][0], 0) << "half " << half;
    EXPECT_EQ(kGreyPalette[half + 7][0], top) << "half " << half;
    for (std::size_t i = half + 1; i < half + 8; ++i) {
      const int step = kGreyPalette[i][0] - kGreyPalette[i - 1][0];
      // An even spread of 7 steps up to `top`, give or take 2 for rounding.
      EXPECT_LE(std::abs(7 * step - top), 7 * 2) << "grey " << i << " steps by " << step;
    }
  }
}

TEST(ZxReadScreen, PrefillShortLongAndFailures) {
  testkit::ScratchDir dir;
  Screen s;
  s.fill(0xEE);

  dir.write("empty.scr", "");
  ASSERT_TRUE(zx_read_screen(dir.file("empty.scr"), s).ok());
  EXPECT_EQ(s, blank_screen(0x38));

  dir.write("bitmap.scr", std::string(6144, '\xFF'));
  ASSERT_TRUE(zx_read_screen(dir.file("bitmap.scr"), s).ok());
  Screen want = blank_screen(0x38);
  std::fill(want.begin(), want.begin() + kBitmapSize, 0xFF);
  EXPECT_EQ(s, want);

  std::string long_file(7000, '\x11');
  long_file[6911] = '\x22';
  dir.write("long.scr", long_file);
  ASSERT_TRUE(zx_read_screen(dir.file("long.scr"), s).ok());
  want.fill(0x11);
  want[6911] = 0x22;
  EXPECT_EQ(s, want);

  ReadOutcome missing = zx_read_screen(dir.file("missing.scr"), s);
  EXPECT_EQ(missing.failure, ReadFailure::kOpen);
  EXPECT_EQ(missing.error, ENOENT);

  ReadOutcome directory = zx_read_screen(dir.path(), s);
  EXPECT_EQ(directory.failure, ReadFailure::kOpen);
  EXPECT_EQ(directory.error, EISDIR);

  // A descriptor that opens but cannot be read: the pre-fill stays.
  s.fill(0xEE);
  int err = 0;
  cli::File write_only = cli::File::open_write(dir.file("w.scr"), &err);
  ASSERT_TRUE(write_only.is_open());
  ReadOutcome unreadable = zx_read_screen_fd(write_only.fd(), s);
  EXPECT_EQ(unreadable.failure, ReadFailure::kRead);
  EXPECT_EQ(unreadable.error, EBADF);
  EXPECT_EQ(s, blank_screen(0x38));
}

// A pipe hands its bytes over as they come; the screen is read until it is
// full or the writer is done, not from the first piece alone.
TEST(ZxReadScreen, PipeInPiecesFillsTheScreen) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  cli::File reader(ends[0]);
  std::thread writer([fd = ends[1]] {
    std::string piece(3000, '\x5A');
    for (int i = 0; i < 3; ++i) {
      if (i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (cli::write_all(fd, piece.data(), piece.size()) != 0) break;
    }
    ::close(fd);
  });
  Screen s;
  ReadOutcome r = zx_read_screen_fd(reader.fd(), s);
  writer.join();
  ASSERT_TRUE(r.ok());
  Screen want;
  want.fill(0x5A);
  EXPECT_EQ(s, want);
}

// A pipe is read up to the screen's last byte and no further: what follows
// stays in the pipe, and a writer that keeps the pipe open is not waited for.
TEST(ZxReadScreen, PipeIsReadUpToTheScreenOnly) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  cli::File reader(ends[0]);
  const std::string bytes = std::string(kScreenSize, '\x5A') + "after";
  ASSERT_EQ(cli::write_all(ends[1], bytes.data(), bytes.size()), 0);
  Screen s;
  auto read = std::async(std::launch::async, [&] {
    return zx_read_screen("/proc/self/fd/" + std::to_string(reader.fd()), s);
  });
  const bool done = read.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  ::close(ends[1]);  // lets a reader that waits for the writer go, so the test ends
  ASSERT_TRUE(done) << "the reader waited for the writer to finish";
  ASSERT_TRUE(read.get().ok());
  Screen want;
  want.fill(0x5A);
  EXPECT_EQ(s, want);
  char rest[16];
  EXPECT_EQ(::read(reader.fd(), rest, sizeof rest), 5) << "the bytes after the screen stay unread";
}

TEST(ZxRender4bit, EmptyScreenIsWhitePaperEverywhere) {
  Screen s = blank_screen(0x38);
  std::vector<std::uint8_t> picture(128 * 192, 0xAB);
  ASSERT_TRUE(zx_render_4bit(s, kNormal, picture, 128, 0));
  EXPECT_EQ(picture, std::vector<std::uint8_t>(128 * 192, 0x77));
  ASSERT_TRUE(zx_render_4bit(s, kInverse, picture, 128, 0));
  EXPECT_EQ(picture, std::vector<std::uint8_t>(128 * 192, 0x00));
}

TEST(ZxRender4bit, PixelsLandBottomUpAndPacked) {
  Screen s = blank_screen(0x38);
  s[0] = 0x80;                      // pixel (0, 0) ink
  s[6144] = 0x47;                   // bright white ink on black
  s[zx_line_offset(1) + 0] = 0x40;  // pixel (1, 1) ink
  s[6143] = 0x01;                   // pixel (255, 191) ink
  s[6911] = 0x0A;                   // paper 1, ink 2
  std::vector<std::uint8_t> picture(128 * 192);
  ASSERT_TRUE(zx_render_4bit(s, kNormal, picture, 128, 0));
  EXPECT_EQ(picture[191 * 128 + 0], 0xF8);  // line 0 is the last stored row
  EXPECT_EQ(picture[191 * 128 + 1], 0x88);
  EXPECT_EQ(picture[191 * 128 + 4], 0x77);  // the next cell is plain white paper
  EXPECT_EQ(picture[190 * 128 + 0], 0x8F);
  EXPECT_EQ(picture[127], 0x12);  // line 191 is the first stored row
  EXPECT_EQ(picture[126], 0x11);
}

TEST(ZxRender4bit, AgreesWithPixelColourOnAMixedScreen) {
  Screen s;
  std::uint32_t seed = 12345;
  for (auto& b : s) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  for (std::uint8_t mask : {kNormal, kInverse}) {
    std::vector<std::uint8_t> picture(128 * 192);
    ASSERT_TRUE(zx_render_4bit(s, mask, picture, 128, 0));
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 256; ++x) {
        std::uint8_t byte = picture[static_cast<std::size_t>((191 - y) * 128 + x / 2)];
        int index = x % 2 ? byte & 15 : byte >> 4;
        ASSERT_EQ(index, zx_pixel_colour(s, x, y, mask)) << x << "," << y << " mask " << int(mask);
      }
  }
}

TEST(ZxRender4bit, OriginAndStridePlaceTheScreenInsideABorder) {
  Screen s = blank_screen(0x38);
  std::vector<std::uint8_t> picture(160 * 240, 0x33);
  ASSERT_TRUE(zx_render_4bit(s, kNormal, picture, 160, 3856));
  for (std::size_t row = 0; row < 240; ++row)
    for (std::size_t col = 0; col < 160; ++col) {
      bool inside = row >= 24 && row < 216 && col >= 16 && col < 144;
      ASSERT_EQ(picture[row * 160 + col], inside ? 0x77 : 0x33) << row << "," << col;
    }
  // One byte short of the last row: refused, nothing written.
  std::vector<std::uint8_t> small(3856 + 191 * 160 + 127, 0x33);
  EXPECT_FALSE(zx_render_4bit(s, kNormal, small, 160, 3856));
  EXPECT_EQ(small, std::vector<std::uint8_t>(small.size(), 0x33));
  EXPECT_FALSE(zx_render_4bit(s, kNormal, picture, 100, 0));  // stride shorter than a line
}

TEST(ZxBitmap1bit, LinesMoveUnchangedBothWays) {
  Screen s = blank_screen(0x38);
  for (std::size_t i = 0; i < kBitmapSize; ++i) s[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  std::vector<std::uint8_t> picture(40 * 240, 0);
  ASSERT_TRUE(zx_bitmap_to_1bit(s, picture, 40, 24 * 40 + 4));
  EXPECT_EQ(picture[(24 + 191) * 40 + 4], s[0]);              // line 0, first byte
  EXPECT_EQ(picture[(24 + 190) * 40 + 4 + 31], s[256 + 31]);  // line 1 is at offset 256
  EXPECT_EQ(picture[24 * 40 + 4], s[6112]);                   // line 191
  EXPECT_EQ(picture[24 * 40 + 3], 0);                         // left of the screen untouched

  Screen back = blank_screen(0x07);
  ASSERT_TRUE(zx_bitmap_from_1bit(picture, 40, 24 * 40 + 4, back));
  EXPECT_TRUE(std::equal(s.begin(), s.begin() + kBitmapSize, back.begin()));
  EXPECT_EQ(back[6144], 0x07);
  std::span<const std::uint8_t> short_picture = std::span<const std::uint8_t>(picture).first(6143);
  EXPECT_FALSE(zx_bitmap_from_1bit(short_picture, 32, 0, back));
}

}  // namespace
}  // namespace zxscreen
