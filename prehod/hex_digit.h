// The value of a hexadecimal digit character, for the tools that read hex
// from their command line (PREHOD's escapes, ODKROJ's numbers). Header
// only, so a tool that includes it links nothing more.
#pragma once

#include <array>

namespace prehod {

/// 0..15 for "0"-"9", "A"-"F" and "a"-"f"; -1 for every other byte.
inline constexpr std::array<signed char, 256> kHexValue = [] {
  std::array<signed char, 256> table{};
  table.fill(-1);
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<signed char>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<signed char>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<signed char>(c - 'a' + 10);
  return table;
}();

}  // namespace prehod
