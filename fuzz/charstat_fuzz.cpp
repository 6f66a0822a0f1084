// charstat's counting at a fuzzed block size against a plain count: in one
// piece, as a stream, and as a file counted in two halves at once.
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
  if (charstat::count_stream(file.fd(), streamed, block).bytes != in.size())
    fuzz::finding("count_stream bytes differ");
  if (streamed != want) fuzz::finding("count_stream differs");
  charstat::format_table(streamed);

  // The size given may be off either way, as when the file changed since.
  charstat::ByteCounts halves{};
  std::uint64_t stated = in.size() ^ (data[0] >> 6);
  if (charstat::count_file(file.fd(), stated, halves, block, 0).bytes != in.size())
    fuzz::finding("count_file bytes differ");
  if (halves != want) fuzz::finding("count_file differs");
  return 0;
}
