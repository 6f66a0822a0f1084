/*
 * Turns hexadecimal digits into bytes, high digit first, keeping an unpaired digit in the Loader
 * between calls.
 */
#include "dumps/load.h"

#include "cli/hex.h"

namespace dumps {

char* Loader::convert(std::string_view in, char* out) {
  // Works on local copies and stores them back once, after the loop.
  bool waiting = waiting_;
  unsigned char high = high_;
  for (char ch : in) {
    const int v = cli::hex_value(ch);
    if (v < 0) continue;
    if (waiting) {
      *out++ = static_cast<char>(high << 4 | v);
    } else {
      high = static_cast<unsigned char>(v);
    }
    waiting = !waiting;
  }
  waiting_ = waiting;
  high_ = high;
  return out;
}

}  // namespace dumps
