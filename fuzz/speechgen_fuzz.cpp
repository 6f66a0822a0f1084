// speechgen's answer parsing: any input gives a count within 0..20.
#include "fuzz/fuzz_util.h"
#include "speechgen/speechgen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t pos = 0;
  auto answer = speechgen::read_count([&] { return pos < size ? data[pos++] : -1; });
  int count = speechgen::bound_count(answer);
  if (count < 0 || count > speechgen::kMaxSentences) fuzz::finding("count out of bounds");
  if (answer && *answer >= 0 && *answer <= 20 && count != *answer) fuzz::finding("count changed");
  std::uint32_t state = 1;
  for (std::size_t i = 0; i < size && i < 8; ++i) state = state * 31 + data[i];
  std::string line = speechgen::sentence([&] {
    state = state * 1103515245u + 12345u;
    return static_cast<int>(state >> 1);
  });
  if (line.size() < 4 || line.substr(line.size() - 2) != ".\n") fuzz::finding("bad sentence");
  return 0;
}
