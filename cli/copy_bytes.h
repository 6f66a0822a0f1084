// Copying short byte strings fast: the lines that the Writer and LINORD's
// arena move one at a time are mostly shorter than a cache line, where a
// call to memcpy costs more than the copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cli {

/// Copies `n` bytes between buffers that do not overlap. Short texts, the
/// usual lines, move by a few fixed-size loads and stores that may overlap
/// one another but never reach past either end; only longer ones take a
/// call.
inline void copy_bytes(void* dst, const void* src, std::size_t n) {
  auto* d = static_cast<char*>(dst);
  const auto* s = static_cast<const char*>(src);
  auto two = [&](auto word) {  // the first and the last word of the text
    constexpr std::size_t w = sizeof word;
    decltype(word) head, tail;
    std::memcpy(&head, s, w);
    std::memcpy(&tail, s + n - w, w);
    std::memcpy(d, &head, w);
    std::memcpy(d + n - w, &tail, w);
  };
  if (n > 32) {
    std::memcpy(d, s, n);
  } else if (n > 16) {
    two(std::uint64_t{});
    std::uint64_t a, b;
    std::memcpy(&a, s + 8, 8);
    std::memcpy(&b, s + n - 16, 8);
    std::memcpy(d + 8, &a, 8);
    std::memcpy(d + n - 16, &b, 8);
  } else if (n >= 8) {
    two(std::uint64_t{});
  } else if (n >= 4) {
    two(std::uint32_t{});
  } else if (n > 0) {
    d[0] = s[0];
    d[n / 2] = s[n / 2];
    d[n - 1] = s[n - 1];
  }
}

}  // namespace cli
