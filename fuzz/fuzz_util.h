// Helpers shared by the fuzz harnesses: turning the fuzzer's bytes into
// command-line arguments and reporting a finding that is not a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

/// Splits the input at zero bytes, the one byte an argument cannot hold.
inline std::vector<std::string> split_args(std::string_view text, std::size_t max_args = 64) {
  std::vector<std::string> args;
  while (args.size() < max_args) {
    std::size_t end = text.find('\0');
    args.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return args;
}

/// A wrong result is a finding just as a crash is: abort so the fuzzer
/// keeps the input.
[[noreturn]] inline void finding(const char* what) {
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

}  // namespace fuzz
