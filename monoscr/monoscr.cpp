#include "monoscr/monoscr.h"

#include <algorithm>
#include <array>

#include "cli/file.h"
#include "cli/io.h"
#include "cli/ordered.h"
#include "cli/output.h"
#include "cli/replacement.h"

namespace monoscr {

namespace {

constexpr std::size_t kHeadSize = kPixelOffset + kPixelBytes;  // 6206
// Rows are taken as 32 bytes long, whatever width the file's header gives.
constexpr std::size_t kRowBytes = zxscreen::kLineBytes;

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
    cli::File in = cli::ordered_open_read(input, &err);
    if (!in.is_open()) return {Failure::kOpenInput, err};
    // Read from the start rather than seek to the pixels, so a pipe works
    // as well as a file.
    got = cli::read_full(in.fd(), reinterpret_cast<char*>(head.data()), head.size(), &err);
    // Nothing past the head is read: what follows it in a pipe is the
    // writer's business, and a writer that goes on is not waited for.
    if (got < 0) return {Failure::kReadInput, err};
  }
  zxscreen::Screen screen =
      screen_from_bmp(std::span<const std::uint8_t>(head.data(), static_cast<std::size_t>(got)));

  // The picture named OUT.ZXS itself (or a link to it): the screen goes to
  // a new file that takes the picture's place only once complete, so a
  // failure or a kill leaves the picture as it was.
  if (cli::same_file(input, output)) {
    cli::Replacement out = cli::Replacement::create(output, &err, cli::Durability::kSync);
    if (!out.is_open()) return {Failure::kCreateOutput, err};
    err = cli::write_all(out.fd(), reinterpret_cast<const char*>(screen.data()), screen.size());
    if (err == 0) err = out.commit();
    if (err != 0) return {Failure::kWriteOutput, err};
    return {};
  }
  cli::Output out = cli::create_output(output);
  if (!out.file.is_open()) return {Failure::kCreateOutput, out.error};
  err = cli::write_all(out.file.fd(), reinterpret_cast<const char*>(screen.data()), screen.size());
  if (err == 0) err = out.file.close();
  if (err != 0) return {Failure::kWriteOutput, err};
  return {};
}

}  // namespace monoscr
