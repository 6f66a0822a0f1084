// ODKROJ's number syntax, range fitting and copies against the C library
// and plain substrings: numbers parse as strtoull/strtoll read them (or are
// refused where those overflow), a fitted range never reaches past the
// file's end, and a copy from a file or a stream holds exactly the range.
// Input layout: offset argument, NUL, length argument, NUL, file bytes (the
// first eight also give a large file size for the range check).
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "fuzz/fuzz_util.h"
#include "odkroj/odkroj.h"

namespace {

std::optional<std::uint64_t> parse_reference(const std::string& arg) {
  std::size_t skip = arg.starts_with('#')                             ? 1
                     : arg.starts_with("0x") || arg.starts_with("0X") ? 2
                                                                      : 0;
  errno = 0;
  if (skip > 0) {
    std::string digits = arg.substr(skip);
    for (char c : digits)
      if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    std::uint64_t value = digits.empty() ? 0 : std::strtoull(digits.c_str(), nullptr, 16);
    return errno == ERANGE ? std::nullopt : std::optional<std::uint64_t>(value);
  }
  std::size_t sign = 0;
  while (sign < arg.size() && std::isspace(static_cast<unsigned char>(arg[sign]))) ++sign;
  if (sign < arg.size() && arg[sign] == '-') {
    long long value = std::strtoll(arg.c_str(), nullptr, 10);
    return errno == ERANGE ? std::nullopt
                           : std::optional<std::uint64_t>(static_cast<std::uint32_t>(value));
  }
  std::uint64_t value = std::strtoull(arg.c_str(), nullptr, 10);
  return errno == ERANGE ? std::nullopt : std::optional<std::uint64_t>(value);
}

void check_copies(const std::string& data, std::uint64_t offset, std::uint64_t length) {
  const odkroj::Range range = odkroj::fit_range(offset, length, data.size());
  if (range.offset_beyond) return;
  const std::string want = data.substr(offset, range.length);
  const std::size_t block = 1 + (data.empty() ? 0 : static_cast<unsigned char>(data[0]) % 16);

  cli::File in = fuzz::memory_file(data);
  cli::File out = fuzz::memory_file("");
  odkroj::CopyOutcome r = odkroj::copy_range(in.fd(), out.fd(), offset, range.length, block);
  if (r.end != odkroj::CopyEnd::kDone || fuzz::contents(out) != want)
    fuzz::finding("file copy differs");

  // The same bytes as a stream standing at the offset, with the length
  // as given: it ends where the file does.
  lseek(in.fd(), static_cast<off_t>(offset), SEEK_SET);
  cli::File stream_out = fuzz::memory_file("");
  r = odkroj::copy_stream(in.fd(), stream_out.fd(), offset, length, block);
  if (fuzz::contents(stream_out) != want) fuzz::finding("stream copy differs");
  if ((r.end == odkroj::CopyEnd::kInputEnded) != range.shortened || r.copied != want.size() ||
      r.position != offset + want.size())
    fuzz::finding("stream copy ends wrong");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto args = fuzz::split_args(fuzz::as_text(data, size), 3);
  while (args.size() < 3) args.emplace_back();
  auto offset = odkroj::parse_number(args[0]);
  auto length = odkroj::parse_number(args[1]);
  if (offset != parse_reference(args[0]) || length != parse_reference(args[1]))
    fuzz::finding("number parsed differently from the C library");
  std::uint64_t file_size = 0;
  for (unsigned char c : args[2].substr(0, 8)) file_size = file_size << 8 | c;
  if (!offset || !length) return 0;
  odkroj::Range range = odkroj::fit_range(*offset, *length, file_size);
  if (range.offset_beyond) {
    if (*offset <= file_size) fuzz::finding("offset inside the file refused");
    return 0;
  }
  if (*offset + range.length > file_size) fuzz::finding("range reaches past the end");
  if (range.length > *length) fuzz::finding("range grew");
  if (range.shortened != (range.length < *length)) fuzz::finding("shortening flag wrong");
  check_copies(args[2], *offset, *length);
  return 0;
}
