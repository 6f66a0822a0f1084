// The value of a hexadecimal digit character, for every tool that reads
// hex digits (escapes and numbers on command lines, hex dumps).
#pragma once

#include <array>

namespace cli {

/// 0..15 for "0"-"9", "A"-"F" and "a"-"f"; -1 for every other byte.
inline constexpr std::array<signed char, 256> kHexValue = [] {
  std::array<signed char, 256> table{};
  table.fill(-1);
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<signed char>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<signed char>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<signed char>(c - 'a' + 10);
  return table;
}();

inline int hex_value(char c) { return kHexValue[static_cast<unsigned char>(c)]; }

}  // namespace cli
