#include "charstat/charstat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/file.h"

namespace charstat {

void count_bytes(std::string_view data, ByteCounts& counts) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t n = data.size();
  // Four tables, so that a run of equal bytes does not make each increment
  // wait for the previous one; 32-bit cells keep them in L1, and chunks of
  // 1 GiB keep those cells from wrapping.
  constexpr std::size_t kChunk = std::size_t{1} << 30;
  while (n > 0) {
    const std::size_t chunk = std::min(n, kChunk);
    std::array<std::array<std::uint32_t, 256>, 4> part{};
    std::size_t i = 0;
    for (; i + 8 <= chunk; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      ++part[0][w & 0xff];
      ++part[1][(w >> 8) & 0xff];
      ++part[2][(w >> 16) & 0xff];
      ++part[3][(w >> 24) & 0xff];
      ++part[0][(w >> 32) & 0xff];
      ++part[1][(w >> 40) & 0xff];
      ++part[2][(w >> 48) & 0xff];
      ++part[3][w >> 56];
    }
    for (; i < chunk; ++i) ++part[0][p[i]];
    for (std::size_t b = 0; b < 256; ++b)
      counts[b] += std::uint64_t{part[0][b]} + part[1][b] + part[2][b] + part[3][b];
    p += chunk;
    n -= chunk;
  }
}

int count_stream(int fd, ByteCounts& counts, std::size_t block) {
  std::vector<char> buf(std::max<std::size_t>(block, 1));
  int error = 0;
  for (;;) {
    long got = cli::read_some(fd, buf.data(), buf.size(), &error);
    if (got < 0) return error;
    if (got == 0) return 0;
    count_bytes(std::string_view(buf.data(), static_cast<std::size_t>(got)), counts);
  }
}

std::string format_table(const ByteCounts& counts) {
  std::string table;
  char row[64];
  for (unsigned b = 0; b < 256; ++b) {
    if (counts[b] == 0) continue;
    const int shown = b < 0x20 ? ' ' : static_cast<int>(b);
    int n =
        std::snprintf(row, sizeof row, kRow, b, shown, static_cast<unsigned long long>(counts[b]));
    table.append(row, static_cast<std::size_t>(n));
  }
  return table;
}

}  // namespace charstat
