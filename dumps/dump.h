// Digit text for the dump tools: one unit formatter per digit style. Each
// unit is one lookup in a 256-entry table and one fixed-size copy, so a whole
// input block turns into text in a tight loop. What spans a block edge
// (b2dump's place on its line, w16dump's half word) is kept in the Dumper.
#pragma once

#include <cstddef>
#include <string_view>

namespace dumps {

enum class DigitStyle {
  kHex,      // " 4F": two hexadecimal digits
  kDecimal,  // " 079": three decimal digits
  kBinary,   // " 01001111", CR LF after every eighth unit
  kSigned,   // " 79     ": signed value, left-aligned in seven characters
  kWordHex,  // " 124F": a little-endian 16-bit word, four hexadecimal digits
};

/// Turns bytes into unit texts, block by block.
class Dumper {
 public:
  explicit Dumper(DigitStyle style) : style_(style) {}

  /// The room convert() or finish() may need for `n` input bytes; it includes
  /// the slack the fixed-size copies write past the last unit.
  std::size_t max_output(std::size_t n) const;
  /// Writes the unit texts of `in` at `out`; returns the new end of the text.
  char* convert(std::string_view in, char* out);
  /// Writes what is still pending at the end of the input: the last unit of
  /// an odd-length w16dump input, whose missing high byte counts as 00.
  char* finish(char* out);

 private:
  DigitStyle style_;
  int units_on_line_ = 0;      // b2dump: units already on the current line
  bool has_low_byte_ = false;  // w16dump: a word's first byte is waiting
  unsigned char low_byte_ = 0;
};

}  // namespace dumps
