// Helpers shared by the fuzz harnesses: turning the fuzzer's bytes into
// command-line arguments and reporting a finding that is not a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/file.h"
#include "cli/io.h"

namespace fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

/// A block size taken from the input's first byte (1..max) and the rest of
/// the input, for harnesses that feed a stream in blocks of fuzzed size.
struct BlockedInput {
  std::size_t block;
  std::string_view rest;
};
inline BlockedInput blocked_input(const std::uint8_t* data, std::size_t size, std::size_t max) {
  return {1 + data[0] % max, as_text(data + 1, size - 1)};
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

/// The text-mode view of a file's bytes, written the plain way: CR LF
/// reads as LF and byte 1A ends the data.
inline std::string text_mode(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\x1a') break;
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    out += raw[i];
  }
  return out;
}

/// An in-memory file holding `bytes`, positioned at its start.
inline cli::File memory_file(std::string_view bytes) {
  cli::File f(memfd_create("fuzz", 0));
  cli::write_all(f.fd(), bytes.data(), bytes.size());
  lseek(f.fd(), 0, SEEK_SET);
  return f;
}

/// Everything in an in-memory file, from its start.
inline std::string contents(const cli::File& f) {
  std::string all;
  char buf[65536];
  lseek(f.fd(), 0, SEEK_SET);
  for (long n; (n = cli::read_some(f.fd(), buf, sizeof buf, nullptr)) > 0;)
    all.append(buf, static_cast<std::size_t>(n));
  return all;
}

}  // namespace fuzz
