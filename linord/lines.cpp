#include "linord/lines.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "cli/io.h"

namespace linord {
namespace {

// LF positions of 64 bytes as the bits of a word.
std::uint64_t line_ends_of(const char* p) {
#ifdef __SSE2__
  const __m128i lf = _mm_set1_epi8('\n');
  std::uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))}
            << (16 * i);
  }
  return mask;
#else
  std::uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) mask |= std::uint64_t{p[i] == '\n'} << i;
  return mask;
#endif
}

// Counts the lines of a block when none is longer than a piece, so that
// each line end closes exactly one piece: 64 bytes at a time, without a
// look at each line. `length` is the line in progress, carried from block
// to block. False, with nothing changed, when the block holds a longer
// line; it is then counted line by line.
bool count_short_lines(std::string_view buf, std::size_t& length, std::uint64_t& pieces) {
  if (length > kMaxPiece) return false;
  std::size_t since = length;
  std::uint64_t ends = 0;
  std::size_t i = 0;
  for (; i + 64 <= buf.size(); i += 64) {
    const std::uint64_t m = line_ends_of(buf.data() + i);
    if (m == 0) {
      since += 64;
      if (since > kMaxPiece) return false;
      continue;
    }
    if (since + static_cast<std::size_t>(std::countr_zero(m)) > kMaxPiece) return false;
    ends += static_cast<std::uint64_t>(std::popcount(m));
    since = static_cast<std::size_t>(std::countl_zero(m));
  }
  for (; i < buf.size(); ++i) {
    if (buf[i] != '\n') {
      if (++since > kMaxPiece) return false;
      continue;
    }
    ++ends;
    since = 0;
  }
  length = since;
  pieces += ends;
  return true;
}

}  // namespace

std::string_view LineSource::cut_at_zero(std::string_view text) {
  const void* zero = std::memchr(text.data(), '\0', text.size());
  if (!zero) return text;
  const auto kept = static_cast<std::size_t>(static_cast<const char*>(zero) - text.data());
  dropped_after_zero_ += text.size() - kept;
  return text.substr(0, kept);
}

bool LineSource::next(std::string_view* piece) {
  if (met_end_) return false;
  std::size_t have = 0;  // bytes gathered in piece_ from earlier blocks
  for (;;) {
    std::string_view buf = reader_.peek();
    if (buf.empty()) {
      met_end_ = true;
      if (reader_.error() != 0 || have == 0) return false;
      *piece = cut_at_zero(std::string_view(piece_.data(), have));  // last line, no line end
      return true;
    }
    const std::size_t room = kMaxPiece - have;
    const std::size_t span = std::min(buf.size(), room);
    const char* nl = static_cast<const char*>(std::memchr(buf.data(), '\n', span));
    if (nl || span < buf.size()) {
      // The piece ends inside this block: at a line end, or full with its
      // next byte in view.
      std::size_t len = nl ? static_cast<std::size_t>(nl - buf.data()) : span;
      bool line_end = nl || buf[span] == '\n';
      if (!nl && !line_end) long_line_ = true;
      std::string_view text(buf.data(), len);
      if (have != 0) {
        std::memcpy(piece_.data() + have, buf.data(), len);
        text = std::string_view(piece_.data(), have + len);
      }
      reader_.consume(len + (line_end ? 1 : 0));
      *piece = cut_at_zero(text);
      return true;
    }
    std::memcpy(piece_.data() + have, buf.data(), span);
    have += span;
    reader_.consume(span);
    if (have == kMaxPiece) {
      std::string_view after = reader_.peek();
      if (after.empty()) {
        met_end_ = true;
        if (reader_.error() != 0) return false;
      } else if (after[0] == '\n') {
        reader_.consume(1);
      } else {
        long_line_ = true;
      }
      *piece = cut_at_zero(std::string_view(piece_.data(), have));
      return true;
    }
  }
}

std::uint64_t LineSource::count_pieces() {
  // A line of L bytes gives ceil(L / 250) pieces, and an empty one a piece
  // when a line end closes it.
  auto pieces_of = [](std::size_t length) { return (length + kMaxPiece - 1) / kMaxPiece; };
  std::uint64_t pieces = 0;
  std::size_t length = 0;  // of the line being read, so far
  for (std::string_view buf = reader_.peek(); !buf.empty(); buf = reader_.peek()) {
    if (!saw_zero_ && std::memchr(buf.data(), '\0', buf.size()) != nullptr) saw_zero_ = true;
    if (count_short_lines(buf, length, pieces)) {
      reader_.consume(buf.size());
      continue;
    }
    const char* p = buf.data();
    const char* const end = p + buf.size();
    while (const char* nl =
               static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) {
      length += static_cast<std::size_t>(nl - p);
      if (length > kMaxPiece) long_line_ = true;
      pieces += length == 0 ? 1 : pieces_of(length);
      length = 0;
      p = nl + 1;
    }
    length += static_cast<std::size_t>(end - p);
    reader_.consume(buf.size());
  }
  met_end_ = true;
  if (length > kMaxPiece) long_line_ = true;
  return pieces + pieces_of(length);
}

namespace {

// How much of `lines` (whole lines, each ending in CR LF) writing them one
// text and one line end at a time puts into `room` bytes of the buffer
// before a piece no longer fits and the buffer goes to the file. A piece
// ends just before a CR LF (a text) or just after it (a line end), so the
// last LF up to two bytes past the room decides.
std::size_t fitting_start(std::string_view lines, std::size_t room) {
  const std::size_t span = std::min(lines.size(), room + 2);
  const void* lf = ::memrchr(lines.data(), '\n', span);
  if (!lf) return 0;
  const auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - lines.data());
  return at + 1 <= room ? at + 1 : at - 1;
}

}  // namespace

bool LineOutput::write_lines(std::string_view lines) {
  position_ += lines.size();
  while (lines.size() > writer_.room()) {
    const std::size_t cut = fitting_start(lines, writer_.room());
    if (!writer_.write(lines.substr(0, cut)) || !writer_.flush()) return false;
    lines.remove_prefix(cut);
  }
  return writer_.write(lines);
}

AfterEnd scan_after_end_of_text(int fd, std::uint64_t end_of_text, int* err) {
  std::array<char, 1 << 16> block;
  std::uint64_t at = end_of_text + 1;
  for (;;) {
    const long got = cli::pread_some(fd, block.data(), block.size(), at, err);
    if (got < 0) return AfterEnd::kFailed;
    if (got == 0) return AfterEnd::kOnlyMarks;
    for (long i = 0; i < got; ++i)
      if (block[static_cast<std::size_t>(i)] != cli::kEndOfText) return AfterEnd::kBytes;
    at += static_cast<std::uint64_t>(got);
  }
}

}  // namespace linord
