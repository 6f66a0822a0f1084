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

}  // namespace linord
