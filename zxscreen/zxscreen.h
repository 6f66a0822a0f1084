// The ZX Spectrum screen: its 6912-byte layout (interleaved bitmap lines,
// then attributes), its colour rules and palettes, reading a screen file and
// rendering it to a packed 4-bit picture. RASTOR, monoscr and PixPeek all
// build on this one module, so a screen reads and looks the same in each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zxscreen {

inline constexpr int kWidth = 256;   // pixels per line
inline constexpr int kHeight = 192;  // lines
inline constexpr std::size_t kLineBytes = 32;
inline constexpr std::size_t kBitmapSize = 6144;
inline constexpr std::size_t kAttrSize = 768;
inline constexpr std::size_t kScreenSize = kBitmapSize + kAttrSize;  // 6912

/// What a missing attribute reads as: white paper, black ink, no bright, no
/// flash, so the part of a screen that a short file leaves out shows white.
inline constexpr std::uint8_t kDefaultAttr = 0x38;
/// Attribute bits.
inline constexpr std::uint8_t kInkMask = 0x07;
inline constexpr std::uint8_t kBrightBit = 0x40;
/// Inverse masks: XORed into a colour number before bright is added, so an
/// inverted cell keeps its brightness.
inline constexpr std::uint8_t kNormal = 0;
inline constexpr std::uint8_t kInverse = 7;

using Screen = std::array<std::uint8_t, kScreenSize>;

/// A palette entry as BMP files store it: blue, green, red, 0.
using PaletteEntry = std::array<std::uint8_t, 4>;

/// 16 colours: a colour number's bits are blue (0), red (1), green (2); a
/// component that is on is 195 in the normal half and 255 in the bright half.
// Four entries a row, as the colour numbers go.
// clang-format off
inline constexpr std::array<PaletteEntry, 16> kColourPalette = {{
    {0, 0, 0, 0},       {195, 0, 0, 0},     {0, 0, 195, 0},     {195, 0, 195, 0},
    {0, 195, 0, 0},     {195, 195, 0, 0},   {0, 195, 195, 0},   {195, 195, 195, 0},
    {0, 0, 0, 0},       {255, 0, 0, 0},     {0, 0, 255, 0},     {255, 0, 255, 0},
    {0, 255, 0, 0},     {255, 255, 0, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
}};
// clang-format on

/// 16 greys rising with the colour number; each half ends at the intensity
/// of the matching colour half (195 and 255).
// clang-format off
inline constexpr std::array<PaletteEntry, 16> kGreyPalette = {{
    {0, 0, 0, 0},       {28, 28, 28, 0},    {56, 56, 56, 0},    {82, 82, 82, 0},
    {110, 110, 110, 0}, {138, 138, 138, 0}, {166, 166, 166, 0}, {195, 195, 195, 0},
    {0, 0, 0, 0},       {36, 36, 36, 0},    {73, 73, 73, 0},    {109, 109, 109, 0},
    {146, 146, 146, 0}, {182, 182, 182, 0}, {219, 219, 219, 0}, {255, 255, 255, 0},
}};
// clang-format on

/// Two entries for 1-bit pictures: a clear bit black, a set bit white.
inline constexpr std::array<PaletteEntry, 2> kMonoPalette = {{{0, 0, 0, 0}, {255, 255, 255, 0}}};
/// The same, inverted: a clear bit white, a set bit black.
inline constexpr std::array<PaletteEntry, 2> kMonoPaletteInverse = {
    {{255, 255, 255, 0}, {0, 0, 0, 0}}};

/// Offset of line y (0..191) in the bitmap area. y is TTRRRPPP (third,
/// character row, pixel line) and the offset is TT PPP RRR 00000.
constexpr std::size_t zx_line_offset(int y) {
  return static_cast<std::size_t>(((y & 0xC0) << 5) | ((y & 0x07) << 8) | ((y & 0x38) << 2));
}

/// Offset within the screen of the attribute byte of the cell that holds
/// pixel (x, y).
constexpr std::size_t zx_attr_offset(int x, int y) {
  return kBitmapSize + static_cast<std::size_t>(32 * (y / 8) + x / 8);
}

/// Palette index 0..15 of a pixel of a cell with attribute `attr`: ink or
/// paper number, XOR the inverse mask, plus 8 when bright. Flash is ignored.
constexpr std::uint8_t zx_colour_index(std::uint8_t attr, bool ink, std::uint8_t inverse_mask) {
  std::uint8_t number = ink ? (attr & kInkMask) : ((attr >> 3) & 7);
  number = static_cast<std::uint8_t>((number ^ inverse_mask) & 7);
  return static_cast<std::uint8_t>(number + ((attr & kBrightBit) ? 8 : 0));
}

/// Palette index 0..15 of pixel (x, y) of `screen`.
std::uint8_t zx_pixel_colour(const Screen& screen, int x, int y, std::uint8_t inverse_mask);

/// Where reading a screen file stopped.
enum class ReadFailure { kNone, kOpen, kRead };

struct ReadOutcome {
  ReadFailure failure = ReadFailure::kNone;
  int error = 0;  // errno of the failed open or read
  bool ok() const { return failure == ReadFailure::kNone; }
};

/// Fills `screen` from the file at `path`: bitmap 0 and attributes
/// kDefaultAttr first, then up to 6912 bytes of the file over them. Size and
/// name are never checked: a short file keeps the pre-fill where it ends,
/// bytes after 6912 are never read (a pipe's writer is not waited for). On
/// a failed read the pre-fill stays wherever nothing was read.
ReadOutcome zx_read_screen(const std::string& path, Screen& screen);

/// The same, from a descriptor that is already open (read from its current
/// position until the screen is full or the input ends; not closed here).
ReadOutcome zx_read_screen_fd(int fd, Screen& screen);

/// Renders `screen` into a bottom-up picture of packed 4-bit palette indices
/// (left pixel in the high nibble). `origin` is the byte offset of the
/// screen's bottom-left pixel and `stride` the bytes per picture row; screen
/// line y lands at row offset origin + (191 - y) * stride. Bytes outside the
/// screen's area are left as they are. Returns false, writing nothing, when
/// the picture is too small for that placement.
bool zx_render_4bit(const Screen& screen, std::uint8_t inverse_mask,
                    std::span<std::uint8_t> picture, std::size_t stride, std::size_t origin);

/// Copies the bitmap, line by line and unchanged, into a bottom-up 1-bit
/// picture: line y to the 32 bytes at origin + (191 - y) * stride. Returns
/// false, writing nothing, when the picture is too small.
bool zx_bitmap_to_1bit(const Screen& screen, std::span<std::uint8_t> picture, std::size_t stride,
                       std::size_t origin);

/// The reverse: the 32 bytes at origin + (191 - y) * stride become bitmap
/// line y. Attributes are left as they are. Returns false, changing
/// nothing, when the picture is too small.
bool zx_bitmap_from_1bit(std::span<const std::uint8_t> picture, std::size_t stride,
                         std::size_t origin, Screen& screen);

}  // namespace zxscreen
