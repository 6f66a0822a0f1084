// Hexadecimal digit text back to bytes, for b16load. Every byte that is not
// a hexadecimal digit (either case) is skipped without breaking a pair, and
// a digit left without a partner at the end is dropped. The waiting digit is
// kept in the Loader, so a pair may span any block edge.
#pragma once

#include <cstddef>
#include <string_view>

namespace dumps {

class Loader {
 public:
  std::size_t max_output(std::size_t n) const { return n / 2 + 1; }
  /// Writes the bytes of the complete pairs in `in` at `out`; returns the new end.
  char* convert(std::string_view in, char* out);
  /// A digit still waiting at the end has no partner and gives no byte.
  char* finish(char* out) {
    waiting_ = false;
    return out;
  }

 private:
  bool waiting_ = false;
  unsigned char high_ = 0;  // the waiting digit's value
};

}  // namespace dumps
