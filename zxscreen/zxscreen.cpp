#include "zxscreen/zxscreen.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "cli/file.h"
#include "cli/io.h"

namespace zxscreen {

namespace {

constexpr std::size_t kBottomRow = kHeight - 1;

// Bytes a bottom-up picture must hold for line 0 to reach row 191 and the
// bottom line to start at `origin`.
bool fits(std::size_t size, std::size_t stride, std::size_t row_bytes, std::size_t origin) {
  if (stride < row_bytes || origin > size) return false;
  return size - origin >= kBottomRow * stride + row_bytes;
}

// For each bitmap byte, the four output bytes (in memory order) with every
// nibble whose pixel is ink set to F: bit 7 is the high nibble of the first
// byte, bit 0 the low nibble of the fourth.
constexpr std::array<std::uint32_t, 256> make_ink_nibbles() {
  std::array<std::uint32_t, 256> table{};
  for (unsigned bits = 0; bits < 256; ++bits)
    for (unsigned k = 0; k < 4; ++k) {
      std::uint32_t byte =
          ((bits >> (7 - 2 * k)) & 1 ? 0xF0u : 0u) | ((bits >> (6 - 2 * k)) & 1 ? 0x0Fu : 0u);
      table[bits] |= byte << (8 * k);
    }
  return table;
}
constexpr std::array<std::uint32_t, 256> kInkNibbles = make_ink_nibbles();
static_assert(std::endian::native == std::endian::little,
              "output bytes are assembled little-endian");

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

ReadOutcome zx_read_screen_fd(int fd, Screen& screen) {
  prefill(screen);
  int err = 0;
  // Until full or the end, so a pipe that hands its bytes over in pieces
  // reads like a file.
  if (cli::read_full(fd, reinterpret_cast<char*>(screen.data()), screen.size(), &err) < 0)
    return {ReadFailure::kRead, err};
  return {};
}

ReadOutcome zx_read_screen(const std::string& path, Screen& screen) {
  int err = 0;
  cli::File file = cli::File::open_read(path, &err);
  if (!file.is_open()) {
    // The caller still gets a defined screen to show if it wants one.
    prefill(screen);
    return {ReadFailure::kOpen, err};
  }
  // Nothing past the screen's last byte is read: a pipe whose writer goes
  // on is closed here, as a file is.
  return zx_read_screen_fd(file.fd(), screen);
}

bool zx_render_4bit(const Screen& screen, std::uint8_t inverse_mask,
                    std::span<std::uint8_t> picture, std::size_t stride, std::size_t origin) {
  if (!fits(picture.size(), stride, kWidth / 2, origin)) return false;
  // Per character row, each cell's ink and paper index repeated in all
  // eight nibbles; a bitmap byte's nibble mask then picks between them.
  std::array<std::uint32_t, kLineBytes> inks, papers;
  for (int char_row = 0; char_row < kHeight / 8; ++char_row) {
    const std::uint8_t* attrs = screen.data() + zx_attr_offset(0, char_row * 8);
    for (std::size_t column = 0; column < kLineBytes; ++column) {
      inks[column] = zx_colour_index(attrs[column], true, inverse_mask) * 0x11111111u;
      papers[column] = zx_colour_index(attrs[column], false, inverse_mask) * 0x11111111u;
    }
    for (int y = char_row * 8; y < char_row * 8 + 8; ++y) {
      const std::uint8_t* line = screen.data() + zx_line_offset(y);
      std::uint8_t* out =
          picture.data() + origin + (kBottomRow - static_cast<std::size_t>(y)) * stride;
      for (std::size_t column = 0; column < kLineBytes; ++column, out += 4) {
        std::uint32_t mask = kInkNibbles[line[column]];
        std::uint32_t pixels = (inks[column] & mask) | (papers[column] & ~mask);
        std::memcpy(out, &pixels, 4);
      }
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
