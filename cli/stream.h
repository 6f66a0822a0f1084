// Buffered byte streams over file descriptors, in binary or text mode.
// Text mode is the suite's file convention: reading folds CR LF to LF and
// ends at the first byte 1A; writing sends every LF out as CR LF. Data
// moves through one large block per system call, never a call per byte.
// A stream never touches the console itself: a tool whose console text
// must come out before a read may wait, or before its bytes reach a file
// that may be the console, makes its streams with cli/ordered.h, which
// hands in cli::show_console as `before_wait`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "cli/copy_bytes.h"

namespace cli {

enum class Mode { kBinary, kText };

inline constexpr std::size_t kDefaultBlock = 1 << 18;  // 256 KiB
inline constexpr char kEndOfText = '\x1a';

/// Called before each read and each plain (not placed) write; null for none.
using BeforeWait = void (*)();

/// Reads a descriptor through a block buffer. In text mode it delivers the
/// translated bytes; `block` is a parameter so tests can put every CR LF
/// pair across a block edge.
class Reader {
 public:
  explicit Reader(int fd, Mode mode = Mode::kBinary, std::size_t block = kDefaultBlock,
                  BeforeWait before_wait = nullptr);

  /// The next byte (0..255), or -1 at the end of the data or after an error.
  int get() {
    if (pos_ == len_ && !fill()) return -1;
    return static_cast<unsigned char>(buf_[pos_++]);
  }
  /// Copies up to `n` bytes; returns the count, 0 at the end, -1 on error.
  long read(char* dst, std::size_t n);
  /// The buffered bytes not yet consumed, refilling when none are left.
  /// Empty at the end of the data or after an error.
  std::string_view peek();
  void consume(std::size_t n) { pos_ += n; }

  /// errno of a failed read, 0 when none failed.
  int error() const { return error_; }
  /// True once a text-mode stream met its byte 1A.
  bool hit_end_of_text() const { return stopped_; }
  /// Bytes taken from the file so far, before translation, including CRs
  /// that were dropped but not the byte 1A or anything after it.
  std::uint64_t raw_consumed() const { return raw_before_block_ + raw_offset(pos_); }

 private:
  bool fill();
  std::size_t translate(std::size_t n);
  std::uint64_t raw_offset(std::size_t pos) const;

  int fd_;
  Mode mode_;
  BeforeWait before_wait_;
  std::vector<char> buf_;
  std::size_t pos_ = 0, len_ = 0;
  bool pending_cr_ = false;  // a CR held back at a block edge
  bool eof_ = false;
  bool stopped_ = false;
  int error_ = 0;
  std::uint64_t raw_before_block_ = 0;
  // One bit per delivered byte of the block, set on each LF that lost the
  // CR before it, so raw_consumed() stays exact. Text mode only; its size
  // is fixed by the block (an eighth of it), whatever the input holds.
  std::vector<std::uint64_t> dropped_cr_before_;
  std::size_t dropped_in_block_ = 0;  // bits set in it
};

/// Writes a descriptor through a block buffer. After the first failed
/// write every later call returns false and error() keeps the errno, so a
/// caller may check once at the end without losing the failure.
class Writer {
 public:
  explicit Writer(int fd, Mode mode = Mode::kBinary, std::size_t block = kDefaultBlock,
                  BeforeWait before_wait = nullptr);
  /// Writes through `buffer` (at least 2 bytes), which must outlive the
  /// Writer: for the console, whose buffers must exist even when memory is
  /// exhausted.
  Writer(int fd, Mode mode, std::span<char> buffer);
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  /// Flushes what is left; a failure here is lost, so callers that care
  /// call flush() themselves first.
  ~Writer();

  bool write(std::string_view data) {
    // Binary bytes that fit the buffer go in here, without a call.
    if (mode_ == Mode::kBinary && data.size() <= buf_.size() - len_) {
      copy_bytes(buf_.data() + len_, data.data(), data.size());
      len_ += data.size();
      return error_ == 0;
    }
    return write_slow(data);
  }
  bool put(char c) {
    if (mode_ == Mode::kBinary && len_ < buf_.size()) {
      buf_[len_++] = c;
      return error_ == 0;
    }
    return write_slow(std::string_view(&c, 1));
  }
  bool flush();
  /// From now on the bytes go to the file from `offset` on, by positioned
  /// writes that leave the descriptor's own position alone: so that a
  /// second writer can fill its own part of one regular file.
  void place_at(std::uint64_t offset) { at_ = static_cast<std::int64_t>(offset); }
  int fd() const { return fd_; }
  int error() const { return error_; }
  bool ok() const { return error_ == 0; }
  bool pending() const { return len_ > 0; }
  /// Bytes a binary write takes into the buffer before it must go to the
  /// file.
  std::size_t room() const { return buf_.size() - len_; }

 private:
  bool spill();
  bool write_slow(std::string_view data);
  int send(const char* data, std::size_t n);

  int fd_;
  Mode mode_;
  BeforeWait before_wait_ = nullptr;
  std::vector<char> own_;  // the buffer, unless one was handed in
  std::span<char> buf_;
  std::size_t len_ = 0;
  int error_ = 0;
  std::int64_t at_ = -1;  // the next positioned write's offset; -1 for plain writes
};

/// The next piece of a line from a text or binary stream: the bytes up to
/// and including an LF, at most `max` of them, so a longer line comes as
/// several pieces and the last line may come without its LF. The view
/// points into the reader's buffer when the piece lies in one block and
/// into `spill` (room for `max` bytes) otherwise; it is valid until the
/// next read. Empty at the end of the data and after a read error, so a
/// piece cut short by a failed read is never handed on as whole.
std::string_view next_piece(Reader& in, std::size_t max, char* spill);

}  // namespace cli
