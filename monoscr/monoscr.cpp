#include "monoscr/monoscr.h"

#include <algorithm>
#include <array>

#include "cli/file.h"

namespace monoscr {

namespace {

constexpr std::size_t kHeadSize = kPixelOffset + kPixelBytes;  // 6206
constexpr std::size_t kRowBytes =
    zxscreen::kLineBytes;  // rows read as 32 bytes, whatever the BMP says

// Reads from the start of the file rather than seeking to the pixels, so a
// pipe works as well as a file. Returns the bytes read or -1 with `*err`.
long read_head(int fd, std::array<std::uint8_t, kHeadSize>& head, int* err) {
  std::size_t have = 0;
  while (have < head.size()) {
    long got =
        cli::read_some(fd, reinterpret_cast<char*>(head.data()) + have, head.size() - have, err);
    if (got < 0) return -1;
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  return static_cast<long>(have);
}

}  // namespace

zxscreen::Screen screen_from_bmp(std::span<const std::uint8_t> head) {
  std::array<std::uint8_t, kPixelBytes> pixels{};
  if (head.size() > kPixelOffset) {
    std::span<const std::uint8_t> rows = head.subspan(kPixelOffset);
    std::copy_n(rows.begin(), std::min(rows.size(), pixels.size()), pixels.begin());
  }
  zxscreen::Screen screen{};
  zxscreen::zx_bitmap_from_1bit(pixels, kRowBytes, 0, screen);
  std::fill(screen.begin() + zxscreen::kBitmapSize, screen.end(), kAttr);
  return screen;
}

Outcome convert(const std::string& input, const std::string& output) {
  int err = 0;
  std::array<std::uint8_t, kHeadSize> head{};
  long got;
  {
    cli::File in = cli::File::open_read(input, &err);
    if (!in.is_open()) return {Stage::kOpenInput, err};
    got = read_head(in.fd(), head, &err);
    if (got < 0) return {Stage::kReadInput, err};
  }
  zxscreen::Screen screen =
      screen_from_bmp(std::span<const std::uint8_t>(head.data(), static_cast<std::size_t>(got)));

  cli::File out = cli::File::open_write(output, &err);
  if (!out.is_open()) return {Stage::kCreateOutput, err};
  err = cli::write_all(out.fd(), reinterpret_cast<const char*>(screen.data()), screen.size());
  if (err == 0) err = out.close();
  if (err != 0) return {Stage::kWriteOutput, err};
  return {};
}

}  // namespace monoscr
