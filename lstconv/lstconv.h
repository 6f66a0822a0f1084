// lstconv: turns an assembler listing back into assembler source. Each
// listing line carries the listing's own columns first and the statement
// from column 23 on, in fixed-width fields; the converter keeps only the
// statement, rewrites its fields into free form and turns every other line
// into a comment. Used by main.cpp; the library never prints or exits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

/// Splits a text stream into pieces: a line with its LF, or kMaxPiece bytes
/// of a longer line, or what is left before the end without a line end.
class PieceReader {
 public:
  explicit PieceReader(cli::Reader& in) : in_(in) {}
  /// The next piece, valid until the next call; empty at the end of the
  /// data or after a read error (the Reader keeps its errno).
  std::string_view next();

 private:
  cli::Reader& in_;
  std::array<char, kMaxPiece> piece_;
};

struct Counts {
  std::uint64_t read = 0;
  std::uint64_t written = 0;
};

/// Converts every piece of `in` into `out`, each output line followed by
/// an LF (the Writer's text mode makes it CR LF). Stops at the first failed
/// read or write; the caller asks the Reader and the Writer which one it
/// was. Does not flush `out`.
Counts convert_stream(cli::Reader& in, cli::Writer& out);

}  // namespace lstconv
