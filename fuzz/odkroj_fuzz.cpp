// ODKROJ's number syntax and range fitting: numbers parse without
// overflow traps, and a fitted range never reaches past the file's end.
#include "fuzz/fuzz_util.h"
#include "odkroj/odkroj.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto args = fuzz::split_args(fuzz::as_text(data, size), 3);
  while (args.size() < 3) args.emplace_back();
  auto offset = odkroj::parse_number(args[0]);
  auto length = odkroj::parse_number(args[1]);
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
  return 0;
}
