// lstconv: turns an assembler listing back into assembler source. Each
// listing line carries the listing's own columns first and the statement
// from column 23 on, in fixed-width fields; the converter keeps only the
// statement, rewrites its fields into free form and turns every other line
// into a comment. The run prints its "Converting" line; main.cpp reports
// how it ended. The library never exits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "cli/pair.h"
#include "cli/stream.h"

namespace lstconv {

inline constexpr std::string_view kTitle =
    "\nTrevik soft: Convert ORVAS listing to SJASM source file 1.00\n";
inline constexpr std::string_view kUsage =
    "Usage srcfile dstfile\n"
    "  srcfile = source listing from ORVAS 09/2\n"
    "  dstfile = destination source for SJASM 1.07RC\n";
inline constexpr const char* kConvertingFormat = "Converting [%s] => [%s]\n";
inline constexpr const char* kConvertedFormat = "Converted lines: [%llu] => [%llu]\n";
/// Creating the destination would truncate the listing before it is read.
inline constexpr const char* kSameFileFormat =
    "Cannot convert [%s] into itself: srcfile and dstfile are the same file\n";

/// Written where a statement stops fitting its fields, before the rest of
/// the line.
inline constexpr std::string_view kNonsense = "<<<NONSENSE>>>";

/// A listing line is handled in pieces of at most this many bytes; a longer
/// line goes through as several pieces, each converted as a line of its own.
inline constexpr std::size_t kMaxPiece = 1023;

struct Settings {
  std::string source;
  std::string destination;
};

/// Exactly two arguments: the listing and the source file to write.
std::optional<Settings> parse_args(const std::vector<std::string>& args);

/// Converts one piece as read (its LF included, if it has one). Returns
/// false when the piece is dropped; otherwise `*out` holds the output line
/// without its line end. `*out` is cleared first and keeps its capacity.
bool convert_line(std::string_view line, std::string* out);

struct Counts {
  std::uint64_t read = 0;
  std::uint64_t written = 0;
};

/// Converts every piece of `in` (a line with its LF, or kMaxPiece bytes of
/// a longer line, or what is left before the end without a line end) into
/// `out`, each output line followed by an LF (the Writer's text mode makes
/// it CR LF). Stops at the first failed read or write; the caller asks the
/// Reader and the Writer which one it was. Does not flush `out`.
Counts convert_stream(cli::Reader& in, cli::Writer& out);

/// Which step failed: opening srcfile, refusing or creating dstfile,
/// reading or writing.
using Failure = cli::CopyFailure;

struct Outcome {
  Failure failure = Failure::kNone;
  int error = 0;  // errno saved at the failing call
  Counts counts = {};
};

/// The whole run after the title: opens srcfile, creates dstfile, prints
/// the "Converting" line on `console` and converts one into the other.
/// What was converted before a failure stays in dstfile.
Outcome run(const Settings& settings, cli::Console& console,
            std::size_t block = cli::kDefaultBlock);

}  // namespace lstconv
