#include "odkroj/odkroj.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "cli/file.h"
#include "cli/hex.h"

namespace odkroj {
namespace {

// Reads until `n` bytes have arrived, the file ends or a read fails, so a
// block comes up short only at the real end of the data.
std::size_t read_block(int fd, char* dst, std::size_t n, int* err) {
  std::size_t got = 0;
  while (got < n) {
    long r = cli::read_some(fd, dst + got, n - got, err);
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

}  // namespace

std::optional<std::uint32_t> parse_number(const std::string& arg) {
  std::string_view digits;
  if (arg.starts_with('#'))
    digits = std::string_view(arg).substr(1);
  else if (arg.starts_with("0x") || arg.starts_with("0X"))
    digits = std::string_view(arg).substr(2);
  else  // the signed value taken modulo 2^32, so "-1" is 4294967295
    return static_cast<std::uint32_t>(std::strtol(arg.c_str(), nullptr, 10));
  std::uint32_t value = 0;
  for (char c : digits) {
    int digit = cli::kHexValue[static_cast<unsigned char>(c)];
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

Range fit_range(std::uint32_t offset, std::uint32_t length, std::uint64_t size) {
  Range r;
  if (offset > size) {
    r.offset_beyond = true;
    return r;
  }
  // Both are below 2^32, so the sum fits in 64 bits.
  r.length = length;
  if (std::uint64_t{offset} + length > size) {
    r.length = size - offset;
    r.shortened = true;
  }
  return r;
}

CopyResult copy_range(int in_fd, int out_fd, std::uint64_t offset, std::uint64_t length,
                      std::size_t block) {
  CopyResult r;
  r.position = offset;
  if (offset > 0 && ::lseek(in_fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    r.end = CopyEnd::kShortRead;
    r.error = errno;
    return r;
  }
  std::vector<char> buf(std::max<std::size_t>(block, 1));
  while (length > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, buf.size()));
    const std::size_t got = read_block(in_fd, buf.data(), want, &r.error);
    r.position += got;
    if (got < want) {
      r.end = CopyEnd::kShortRead;
      return r;
    }
    r.error = cli::write_all(out_fd, buf.data(), want);
    if (r.error != 0) {
      r.end = CopyEnd::kWriteFailed;
      return r;
    }
    length -= want;
  }
  return r;
}

}  // namespace odkroj
