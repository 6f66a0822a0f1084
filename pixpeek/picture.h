// PixPeek's pictures: a screen's packed 4-bit picture turned into the two
// pictures the window shows, at single and double size, in the window's
// own colours. Prepared once before the window appears, so painting is a
// plain copy.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "zxscreen/zxscreen.h"

namespace pixpeek {

/// Bytes of the 4-bit picture of one screen: 128 bytes per row, 192 rows.
inline constexpr std::size_t kPictureStride = zxscreen::kWidth / 2;
inline constexpr std::size_t kPictureSize = kPictureStride * zxscreen::kHeight;

/// A picture for the window: rows top to bottom, each pixel 0x00RRGGBB.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

/// The 16 window colours as 0x00RRGGBB: the screen's colour palette,
/// 195 for the normal half and 255 for the bright half.
std::array<std::uint32_t, 16> window_colours();

/// The bottom-up 4-bit picture of a screen (kPictureSize bytes) drawn at
/// `scale` (1 or 2): each screen pixel becomes a block of scale x scale.
Picture draw_4bit(std::span<const std::uint8_t> picture, int scale);

}  // namespace pixpeek
