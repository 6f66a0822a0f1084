#include "dumps/dump.h"

#include <array>
#include <cstring>

namespace dumps {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Each table entry holds a unit text padded to a power of two, so one copy
// of a constant size moves it; only the unit's real length is kept.
using Entry4 = std::array<char, 4>;
using Entry8 = std::array<char, 8>;
using Entry16 = std::array<char, 16>;

constexpr auto kHexUnits = [] {
  std::array<Entry4, 256> t{};
  for (int v = 0; v < 256; ++v) t[v] = {' ', kHexDigits[v >> 4], kHexDigits[v & 15], ' '};
  return t;
}();

constexpr auto kDecimalUnits = [] {
  std::array<Entry4, 256> t{};
  for (int v = 0; v < 256; ++v)
    t[v] = {' ', static_cast<char>('0' + v / 100), static_cast<char>('0' + v / 10 % 10),
            static_cast<char>('0' + v % 10)};
  return t;
}();

// " 10110001\r\n": the CR LF is copied every time and kept only for the
// eighth unit of a line.
constexpr auto kBinaryUnits = [] {
  std::array<Entry16, 256> t{};
  for (int v = 0; v < 256; ++v) {
    t[v][0] = ' ';
    for (int bit = 0; bit < 8; ++bit) t[v][1 + bit] = (v >> (7 - bit)) & 1 ? '1' : '0';
    t[v][9] = '\r';
    t[v][10] = '\n';
  }
  return t;
}();

// " -128   ": the byte as a two's-complement value, no leading zeros.
constexpr auto kSignedUnits = [] {
  std::array<Entry8, 256> t{};
  for (int v = 0; v < 256; ++v) {
    Entry8& e = t[v];
    e.fill(' ');
    int value = v < 128 ? v : v - 256;
    int pos = 1;
    if (value < 0) {
      e[pos++] = '-';
      value = -value;
    }
    if (value >= 100) e[pos++] = static_cast<char>('0' + value / 100);
    if (value >= 10) e[pos++] = static_cast<char>('0' + value / 10 % 10);
    e[pos] = static_cast<char>('0' + value % 10);
  }
  return t;
}();

constexpr std::size_t kBinaryLineUnits = 8;
constexpr std::size_t kSlack = 16;  // the widest copy, 16 bytes, past any end

const unsigned char* bytes_of(std::string_view in) {
  return reinterpret_cast<const unsigned char*>(in.data());
}

template <std::size_t Width, std::size_t Length, std::size_t N>
char* put_units(const std::array<std::array<char, Width>, N>& table, std::string_view in,
                char* out) {
  const unsigned char* p = bytes_of(in);
  for (const unsigned char* end = p + in.size(); p != end; ++p) {
    std::memcpy(out, table[*p].data(), Width);
    out += Length;
  }
  return out;
}

// The word's high byte comes second in the file but first in the text.
char* put_word(char* out, unsigned char low, unsigned char high) {
  std::memcpy(out, kHexUnits[high].data(), 4);
  std::memcpy(out + 3, kHexUnits[low].data() + 1, 2);
  return out + 5;
}

}  // namespace

std::size_t Dumper::max_output(std::size_t n) const {
  switch (style_) {
    case DigitStyle::kHex: return 3 * n + kSlack;
    case DigitStyle::kDecimal: return 4 * n + kSlack;
    case DigitStyle::kBinary: return 11 * n + kSlack;
    case DigitStyle::kSigned: return 8 * n + kSlack;
    case DigitStyle::kWordHex: return 3 * n + 5 + kSlack;  // 5 per word, one may be pending
  }
  return 11 * n + kSlack;
}

char* Dumper::convert(std::string_view in, char* out) {
  switch (style_) {
    case DigitStyle::kHex: return put_units<4, 3>(kHexUnits, in, out);
    case DigitStyle::kDecimal: return put_units<4, 4>(kDecimalUnits, in, out);
    case DigitStyle::kSigned: return put_units<8, 8>(kSignedUnits, in, out);
    case DigitStyle::kBinary:
      for (unsigned char c : in) {
        std::memcpy(out, kBinaryUnits[c].data(), 16);
        if (++units_on_line_ == kBinaryLineUnits) {
          units_on_line_ = 0;
          out += 11;
        } else {
          out += 9;
        }
      }
      return out;
    case DigitStyle::kWordHex: {
      const unsigned char* p = bytes_of(in);
      const unsigned char* end = p + in.size();
      if (has_low_byte_ && p != end) {
        out = put_word(out, low_byte_, *p++);
        has_low_byte_ = false;
      }
      for (; end - p >= 2; p += 2) out = put_word(out, p[0], p[1]);
      if (p != end) {
        low_byte_ = *p;
        has_low_byte_ = true;
      }
      return out;
    }
  }
  return out;
}

char* Dumper::finish(char* out) {
  if (!has_low_byte_) return out;
  has_low_byte_ = false;
  return put_word(out, low_byte_, 0);
}

}  // namespace dumps
