#include "zxscreen/zxscreen.h"

#include <algorithm>

#include "cli/file.h"

namespace zxscreen {

namespace {

constexpr std::size_t kBottomRow = kHeight - 1;

// Bytes a bottom-up picture must hold for line 0 to reach row 191 and the
// bottom line to start at `origin`.
bool fits(std::size_t size, std::size_t stride, std::size_t row_bytes, std::size_t origin) {
  if (stride < row_bytes || origin > size) return false;
  return size - origin >= kBottomRow * stride + row_bytes;
}

// What a screen holds before any byte of its file is read.
void prefill(Screen& screen) {
  std::fill(screen.begin(), screen.begin() + kBitmapSize, std::uint8_t{0});
  std::fill(screen.begin() + kBitmapSize, screen.end(), kDefaultAttr);
}

}  // namespace

std::uint8_t zx_pixel_colour(const Screen& screen, int x, int y, std::uint8_t inverse_mask) {
  std::uint8_t byte = screen[zx_line_offset(y) + static_cast<std::size_t>(x / 8)];
  bool ink = (byte >> (7 - x % 8)) & 1;
  return zx_colour_index(screen[zx_attr_offset(x, y)], ink, inverse_mask);
}

ReadResult zx_read_screen_fd(int fd, Screen& screen) {
  prefill(screen);
  // A regular file gives all it has in one read; a pipe may hand it over in
  // pieces, so keep reading until the screen is full or the input ends.
  std::size_t have = 0;
  while (have < kScreenSize) {
    int err = 0;
    long got = cli::read_some(fd, reinterpret_cast<char*>(screen.data()) + have,
                              kScreenSize - have, &err);
    if (got < 0) return {ReadFailure::kRead, err};
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  return {};
}

ReadResult zx_read_screen(const std::string& path, Screen& screen) {
  int err = 0;
  cli::File file = cli::File::open_read(path, &err);
  if (!file.is_open()) {
    // The caller still gets a defined screen to show if it wants one.
    prefill(screen);
    return {ReadFailure::kOpen, err};
  }
  return zx_read_screen_fd(file.fd(), screen);
}

bool zx_render_4bit(const Screen& screen, std::uint8_t inverse_mask, std::span<std::uint8_t> picture,
                    std::size_t stride, std::size_t origin) {
  if (!fits(picture.size(), stride, kWidth / 2, origin)) return false;
  for (int y = 0; y < kHeight; ++y) {
    const std::uint8_t* line = screen.data() + zx_line_offset(y);
    const std::uint8_t* attrs = screen.data() + zx_attr_offset(0, y);
    std::uint8_t* row = picture.data() + origin + (kBottomRow - static_cast<std::size_t>(y)) * stride;
    for (std::size_t column = 0; column < kLineBytes; ++column) {
      // The four output bytes of a cell's line each hold two pixels; the
      // two bits that pick them choose among four nibble pairs.
      std::uint8_t ink = zx_colour_index(attrs[column], true, inverse_mask);
      std::uint8_t paper = zx_colour_index(attrs[column], false, inverse_mask);
      const std::uint8_t pairs[4] = {
          static_cast<std::uint8_t>(paper << 4 | paper), static_cast<std::uint8_t>(paper << 4 | ink),
          static_cast<std::uint8_t>(ink << 4 | paper), static_cast<std::uint8_t>(ink << 4 | ink)};
      std::uint8_t bits = line[column];
      std::uint8_t* out = row + column * 4;
      out[0] = pairs[bits >> 6];
      out[1] = pairs[(bits >> 4) & 3];
      out[2] = pairs[(bits >> 2) & 3];
      out[3] = pairs[bits & 3];
    }
  }
  return true;
}

bool zx_bitmap_to_1bit(const Screen& screen, std::span<std::uint8_t> picture, std::size_t stride,
                       std::size_t origin) {
  if (!fits(picture.size(), stride, kLineBytes, origin)) return false;
  for (int y = 0; y < kHeight; ++y) {
    const std::uint8_t* line = screen.data() + zx_line_offset(y);
    std::copy_n(line, kLineBytes,
                picture.data() + origin + (kBottomRow - static_cast<std::size_t>(y)) * stride);
  }
  return true;
}

bool zx_bitmap_from_1bit(std::span<const std::uint8_t> picture, std::size_t stride,
                         std::size_t origin, Screen& screen) {
  if (!fits(picture.size(), stride, kLineBytes, origin)) return false;
  for (int y = 0; y < kHeight; ++y) {
    const std::uint8_t* row =
        picture.data() + origin + (kBottomRow - static_cast<std::size_t>(y)) * stride;
    std::copy_n(row, kLineBytes, screen.data() + zx_line_offset(y));
  }
  return true;
}

}  // namespace zxscreen
