#include "linord/lines.h"

#include <algorithm>
#include <cstring>

namespace linord {
namespace {

std::string_view cut_at_zero(std::string_view text) {
  const void* zero = std::memchr(text.data(), '\0', text.size());
  if (zero) text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - text.data()));
  return text;
}

}  // namespace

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
    const char* p = buf.data();
    const char* const end = p + buf.size();
    while (const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) {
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

}  // namespace linord
