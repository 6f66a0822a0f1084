// LINORD's line input and output: the source read as text, one piece of
// at most 250 bytes at a time, and a text output that receives each line
// with CR LF and counts the bytes it has taken.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/ordered.h"
#include "cli/stream.h"

namespace linord {

inline constexpr std::size_t kMaxPiece = 250;

/// The source read as text, one piece at a time: a line longer than 250
/// bytes gives several pieces, and a zero byte ends a piece's text.
class LineSource {
 public:
  explicit LineSource(int fd, std::size_t block = cli::kDefaultBlock)
      : reader_(cli::ordered_reader(fd, cli::Mode::kText, block)) {}
  /// The next piece, valid until the next call; false when none is left
  /// or a read failed (see error()).
  bool next(std::string_view* piece);
  /// Reads the rest of the input and counts the pieces next() would give,
  /// without gathering any of them.
  std::uint64_t count_pieces();
  /// True once a read has met the end of the input.
  bool exhausted() const { return met_end_; }
  bool saw_long_line() const { return long_line_; }
  /// True when count_pieces() met a zero byte, which ends its piece's
  /// text: the rest of that piece is not part of any line.
  bool saw_zero() const { return saw_zero_; }
  /// Bytes next() has dropped so far: each zero byte and what follows it
  /// in its piece.
  std::uint64_t dropped_after_zero() const { return dropped_after_zero_; }
  /// True once the input ended at a byte 1A rather than at its end.
  bool hit_end_of_text() const { return reader_.hit_end_of_text(); }
  int error() const { return reader_.error(); }
  /// Bytes of the file consumed so far, CR LF counting as two.
  std::uint64_t raw_position() const { return reader_.raw_consumed(); }

 private:
  cli::Reader reader_;
  std::array<char, kMaxPiece> piece_{};
  std::string_view cut_at_zero(std::string_view text);

  bool met_end_ = false;
  bool long_line_ = false;
  bool saw_zero_ = false;
  std::uint64_t dropped_after_zero_ = 0;
};

/// What follows the byte 1A at `end_of_text` in the regular file `fd`.
enum class AfterEnd { kOnlyMarks, kBytes, kFailed };
/// Reads the file after its byte 1A: nothing or further 1A bytes (the old
/// end-of-file mark) give kOnlyMarks; kFailed leaves the errno in `*err`.
AfterEnd scan_after_end_of_text(int fd, std::uint64_t end_of_text, int* err);

/// A text output receiving lines with CR LF. A failed write is kept: every
/// later write fails too, and error() holds the errno.
/// Two threads may each write their own output at every line; what one
/// changes must not share a cache line with what the other does.
inline constexpr std::size_t kCacheLine = 64;

class alignas(kCacheLine) LineOutput {  // its counts change at every line
 public:
  LineOutput(int fd, std::string name)
      : writer_(cli::ordered_writer(fd, cli::Mode::kBinary)), name_(std::move(name)) {}
  bool write_line(std::string_view text) {
    position_ += text.size() + 2;
    return writer_.write(text) && writer_.write("\r\n");
  }
  /// Writes whole lines, each already ending in CR LF, handing them to the
  /// file at the very points where write_line() for each would have, so
  /// that console text falls between the same bytes of the output.
  bool write_lines(std::string_view lines);
  /// Writes from `offset` of the file on, leaving the descriptor's own
  /// position alone (see cli::Writer::place_at).
  void place_at(std::uint64_t offset) { writer_.place_at(offset); }
  /// Counts bytes that another output put into the same file.
  void count_elsewhere(std::uint64_t bytes) { position_ += bytes; }
  /// Hands every buffered byte to the file; false (see error()) when it fails.
  bool flush() { return writer_.flush(); }
  int error() const { return writer_.error(); }
  /// Bytes written so far, CR LF counting as two.
  std::uint64_t position() const { return position_; }
  const std::string& name() const { return name_; }
  int fd() const { return writer_.fd(); }

 private:
  cli::Writer writer_;
  std::string name_;
  std::uint64_t position_ = 0;
};

}  // namespace linord
