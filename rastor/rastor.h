// RASTOR: converts ZX screen files into BMP pictures, one per file: 16
// colours, 16 greys or monochrome, optionally inverse, optionally framed by
// a border that makes the picture 320 x 240. Options and file names mix on
// the command line; an option holds for every file named after it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zxscreen/zxscreen.h"

namespace rastor {

inline constexpr std::string_view kBanner = "\nTrevik soft: RASTOR 1.00\n";
inline constexpr std::string_view kUsage =
    "Usage: RASTOR [options] file1 [options] [file2 ...]\n"
    "  Options for inverse:\n"
    "    -n ... normal\n"
    "    -i ... inverse\n"
    "  Options for colours:\n"
    "    -c ... colours\n"
    "    -g ... grayscale\n"
    "    -m ... monochrom\n"
    "  Special option for border:\n"
    "    -X ... X=0..7 border color\n"
    "  You can use wildcards '*' and '?' in filenames.\n"
    "Converts ZX Spectrum screens to 256x192 windows bitmaps,\n"
    "or generate 320x240 windows bitmaps if switch -0..-7 present.\n"
    "Options -c, -g generates 16 colors, -m generates monochrom bitmap.\n";
inline constexpr std::string_view kArrow = " => ";
inline constexpr std::string_view kOk = " ... ok.\n";
inline constexpr std::string_view kWriteError = ": write error\n\n";
inline constexpr const char* kSummary = "\nConverted files: %u\n";

/// The longest argument a name may have: with ".bmp" and a terminating zero
/// it fills the 2048-byte name buffer that names have always been held in.
inline constexpr std::size_t kMaxNameLength = 2043;

enum class ColourMode { kColour, kGrey, kMono };
inline constexpr int kNoBorder = -1;

struct Settings {
  std::uint8_t inverse_mask = zxscreen::kNormal;
  ColourMode mode = ColourMode::kColour;
  int border = kNoBorder;  // colour number 0..7 once a border option was given
};

/// Applies `arg` to `settings` when it is one of the thirteen options (in
/// either case) and returns true; any other argument is a file name.
bool apply_option(std::string_view arg, Settings& settings);

/// The largest picture: 4 bits per pixel, 320 x 240, with its 16 colours.
inline constexpr std::size_t kMaxImageSize = 38518;
using ImageBuffer = std::array<std::uint8_t, kMaxImageSize>;

/// Builds the whole BMP file for `screen` into `buffer` and returns the
/// bytes it takes (24694, 38518, 6206 or 9662).
std::span<const std::uint8_t> build_bmp(const zxscreen::Screen& screen, const Settings& settings,
                                        ImageBuffer& buffer);

/// The output name: an extension of up to three characters after a dot is
/// replaced by ".bmp", otherwise ".bmp" is appended.
std::string output_name(std::string_view arg);

/// The step at which converting one file failed.
enum class Failure { kNone, kName, kRead, kCreate, kWrite, kClose };

struct FileOutcome {
  Failure failure = Failure::kNone;  // the step that failed, or kNone
  int error = 0;                     // errno of that step
  std::string output;                // the output name, once the screen was read
};

/// Converts one file: reads the screen, builds the picture and writes it
/// in one request. Never prints; the caller reports the outcome.
FileOutcome convert_file(const std::string& arg, const Settings& settings, ImageBuffer& buffer);

/// What a run over the whole command line did.
struct Outcome {
  unsigned converted = 0;     // pictures written whole
  bool all_converted = true;  // no named file failed
};

/// Takes the arguments in order: an option changes the settings of the
/// files after it, any other argument is a file to convert. `on_start`
/// hears of each file before it is read, `on_done` of its outcome, so the
/// caller can report one file before the next is touched.
Outcome convert_all(const std::vector<std::string>& args,
                    const std::function<void(const std::string&)>& on_start,
                    const std::function<void(const FileOutcome&)>& on_done);

}  // namespace rastor
