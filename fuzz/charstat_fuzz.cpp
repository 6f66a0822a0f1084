// charstat's counting at a fuzzed block size against a plain count.
#include "charstat/charstat.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  auto [block, in] = fuzz::blocked_input(data, size, 64);
  charstat::ByteCounts want{};
  for (unsigned char c : in) ++want[c];

  charstat::ByteCounts direct{};
  charstat::count_bytes(in, direct);
  if (direct != want) fuzz::finding("count_bytes differs");

  cli::File file = fuzz::memory_file(in);
  charstat::ByteCounts streamed{};
  charstat::count_stream(file.fd(), streamed, block);
  if (streamed != want) fuzz::finding("count_stream differs");
  charstat::format_table(streamed);
  return 0;
}
