/*
 * Turns the screen's bottom-up packed 4-bit picture into the top-down 0x00RRGGBB pictures the
 * window paints: window_colours reorders each palette entry into the window's byte order, and
 * draw_4bit looks every nibble up in those colours and widens each pixel into a block of scale x
 * scale.
 */
#include "pixpeek/picture.h"

#include <algorithm>

namespace pixpeek {

std::array<std::uint32_t, 16> window_colours() {
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const zxscreen::PaletteEntry& bgr0 = zxscreen::kColourPalette[i];
    // Bytes 2, 1 and 0 of a palette entry go to the red, green and blue bits, giving 0x00RRGGBB.
    colours[i] = std::uint32_t{bgr0[2]} << 16 | std::uint32_t{bgr0[1]} << 8 | bgr0[0];
  }
  return colours;
}

Picture draw_4bit(std::span<const std::uint8_t> picture, int scale) {
  const auto colours = window_colours();
  Picture out;
  out.width = zxscreen::kWidth * scale;
  out.height = zxscreen::kHeight * scale;
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  auto width = static_cast<std::size_t>(out.width);
  for (int y = 0; y < zxscreen::kHeight; ++y) {
    // The 4-bit picture is stored bottom-up: screen line y is row 191 - y.
    auto row = picture.subspan(static_cast<std::size_t>(zxscreen::kHeight - 1 - y) * kPictureStride,
                               kPictureStride);
    std::uint32_t* line = &out.pixels[static_cast<std::size_t>(y * scale) * width];
    std::uint32_t* dest = line;
    for (std::uint8_t pair : row) {
      // The high nibble is the left pixel of the pair; at scale 2 each colour is written twice, so
      // a row of 128 bytes fills 512 pixels.
      for (std::uint32_t colour : {colours[pair >> 4], colours[pair & 0x0F]})
        for (int i = 0; i < scale; ++i) *dest++ = colour;
    }
    // The lines of a block are copies of its first line.
    for (int i = 1; i < scale; ++i) std::copy(line, line + width, line + width * i);
  }
  return out;
}

}  // namespace pixpeek
