// The screen reader, renderer and RASTOR's picture building: every pixel of
// a colour picture matches the screen's colour rule, and a monochrome
// picture read back by monoscr gives the screen's bitmap exactly.
#include <algorithm>

#include "fuzz/fuzz_util.h"
#include "monoscr/monoscr.h"
#include "rastor/rastor.h"
#include "zxscreen/zxscreen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  bool inverse = data[0] & 1;
  std::string_view rest = fuzz::as_text(data + 2, size - 2);

  // The reader: a short file leaves the pre-fill (blank bitmap, white paper).
  cli::File file = fuzz::memory_file(rest);
  zxscreen::Screen screen;
  screen.fill(0xAA);
  zxscreen::zx_read_screen_fd(file.fd(), screen);
  for (std::size_t i = 0; i < screen.size(); ++i) {
    std::uint8_t fill = i < zxscreen::kBitmapSize ? 0 : zxscreen::kDefaultAttr;
    std::uint8_t want = i < rest.size() ? static_cast<std::uint8_t>(rest[i]) : fill;
    if (screen[i] != want) fuzz::finding("screen bytes differ from the file");
  }

  rastor::Settings settings;
  rastor::apply_option(inverse ? "-i" : "-n", settings);
  rastor::ImageBuffer buffer;
  auto bmp = rastor::build_bmp(screen, settings, buffer);
  if (bmp.size() != 24694) fuzz::finding("colour picture size");
  const std::uint8_t mask = inverse ? zxscreen::kInverse : zxscreen::kNormal;
  for (int k = 0; k < 64; ++k) {
    int x = (data[1] * 7 + k * 37) % 256, y = (data[1] * 3 + k * 29) % 192;
    std::uint8_t cell = bmp[118 + static_cast<std::size_t>(191 - y) * 128 + x / 2];
    std::uint8_t got = x % 2 ? (cell & 0x0F) : (cell >> 4);
    if (got != zxscreen::zx_pixel_colour(screen, x, y, mask)) fuzz::finding("pixel colour");
  }

  // Every layout and border builds; the monochrome one reads back exactly.
  const char* options[] = {"-g", "-c", "-1", "-7", "-b", "-m"};
  for (const char* option : options) {
    rastor::apply_option(option, settings);
    rastor::build_bmp(screen, settings, buffer);
  }
  rastor::Settings mono;
  rastor::apply_option("-m", mono);
  if (inverse) rastor::apply_option("-i", mono);
  auto picture = rastor::build_bmp(screen, mono, buffer);
  zxscreen::Screen back = monoscr::screen_from_bmp(picture);
  if (!std::equal(back.begin(), back.begin() + zxscreen::kBitmapSize, screen.begin()))
    fuzz::finding("monochrome round trip changed the bitmap");

  rastor::output_name(rest);
  rastor::Settings any;
  rastor::apply_option(rest, any);
  return 0;
}
