// monoscr: turns a monochrome 256 x 192 BMP into a ZX screen file OUT.ZXS
// in the current folder. The picture's rows become the bitmap unchanged and
// every cell gets white ink on black paper; nothing of the BMP's header is
// looked at, so any file gives a screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zxscreen/zxscreen.h"

namespace monoscr {

inline constexpr std::string_view kBanner = "\nTrevik soft: monoscr convertor 1.00\n";
inline constexpr std::string_view kUsage =
    "Pouzitie: monoscr obrazok.bmp\n"
    "Vstupny *.BMP musi byt monochrom (2 farby) 256x192 bodov.\n"
    "Vystupny subor OUT.ZXS je klasicky ZX Spektrum screen dlhy 6912 bajtov.\n";
inline constexpr const char* kOutputName = "OUT.ZXS";

/// Where a 256 x 192 BMP with 1 bit per pixel and two palette entries keeps
/// its rows: after the 14-byte file header, the 40-byte information header
/// and 8 bytes of palette.
inline constexpr std::size_t kPixelOffset = 62;
inline constexpr std::size_t kPixelBytes = zxscreen::kBitmapSize;
/// White ink on black paper, so a set bit of the picture is an ink pixel.
inline constexpr std::uint8_t kAttr = 0x07;

/// The screen for a file whose first bytes are `head` (the file from its
/// start, as much of its first 6206 bytes as it has). Picture bytes the file
/// does not reach are 0.
zxscreen::Screen screen_from_bmp(std::span<const std::uint8_t> head);

/// The step at which the conversion failed.
enum class Failure { kNone, kOpenInput, kReadInput, kCreateOutput, kWriteOutput };

struct Outcome {
  Failure failure = Failure::kNone;  // the step that failed, or kNone
  int error = 0;                     // errno of that step
};

/// Reads `input`, writes the screen to `output` in one request and checks
/// that it reached the disk.
Outcome convert(const std::string& input, const std::string& output);

}  // namespace monoscr
