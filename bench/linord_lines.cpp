// Writes random lines for the LINORD benchmarks: `bytes` bytes of lines of
// 5 to 60 letters and digits, the same for the same seed.
// Usage: linord_lines bytes seed > file
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: linord_lines bytes seed\n");
    return 2;
  }
  const unsigned long long size = std::strtoull(argv[1], nullptr, 10);
  std::uint64_t state = std::strtoull(argv[2], nullptr, 10) * 0x9E3779B97F4A7C15ull + 1;
  auto next = [&state] {  // xorshift64*
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
  };
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::vector<char> buf;
  buf.reserve(1 << 20);
  unsigned long long done = 0;
  while (done < size) {
    std::uint64_t r = next();
    unsigned n = 5 + static_cast<unsigned>(r % 56);
    if (done + n + 1 > size) n = size - done > 1 ? static_cast<unsigned>(size - done - 1) : 0;
    for (unsigned i = 0; i < n; ++i) {
      if (i % 10 == 0) r = next();
      buf.push_back(kAlphabet[r % 62]);
      r /= 62;
    }
    buf.push_back('\n');
    done += n + 1;
    if (buf.size() > (1 << 20) - 128) {
      std::fwrite(buf.data(), 1, buf.size(), stdout);
      buf.clear();
    }
  }
  std::fwrite(buf.data(), 1, buf.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
