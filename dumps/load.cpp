#include "dumps/load.h"

#include <array>

namespace dumps {
namespace {

constexpr unsigned char kNotDigit = 0xFF;

// Value of each byte as a hexadecimal digit. Only a to z fold to upper case,
// so bytes of 0x80 and above are never digits.
constexpr auto kDigitValue = [] {
  std::array<unsigned char, 256> t{};
  t.fill(kNotDigit);
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<unsigned char>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) {
    t[c] = static_cast<unsigned char>(c - 'A' + 10);
    t[c - 'A' + 'a'] = t[c];
  }
  return t;
}();

}  // namespace

char* Loader::convert(std::string_view in, char* out) {
  bool waiting = waiting_;
  unsigned char high = high_;
  for (char ch : in) {
    unsigned char v = kDigitValue[static_cast<unsigned char>(ch)];
    if (v == kNotDigit) continue;
    if (waiting) {
      *out++ = static_cast<char>(high << 4 | v);
    } else {
      high = v;
    }
    waiting = !waiting;
  }
  waiting_ = waiting;
  high_ = high;
  return out;
}

}  // namespace dumps
