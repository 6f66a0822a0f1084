// The plain baseline of the large-input LINORD benchmark: one thread reads
// the whole file, finds its lines, sorts pointers to them by their bytes
// with an MSD radix sort and writes them out, each with LF.
// Usage: linord_baseline input output
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

using Line = std::string_view;

int byte_at(const Line& l, std::size_t depth) {
  return depth < l.size() ? static_cast<unsigned char>(l[depth]) + 1 : 0;
}

// Sorts lines that agree on their first `depth` bytes: 257 buckets (the
// end of a line first), each sorted from the next byte on.
void radix_sort(Line* first, Line* last, std::size_t depth, std::vector<Line>& scratch) {
  const std::size_t n = static_cast<std::size_t>(last - first);
  if (n < 32) {
    std::sort(first, last, [depth](const Line& a, const Line& b) {
      return a.substr(std::min(depth, a.size())) < b.substr(std::min(depth, b.size()));
    });
    return;
  }
  std::size_t count[258] = {};
  for (Line* l = first; l != last; ++l) ++count[byte_at(*l, depth) + 1];
  for (int i = 1; i < 258; ++i) count[i] += count[i - 1];
  scratch.resize(std::max(scratch.size(), n));
  std::size_t next[257];
  std::copy(count, count + 257, next);
  for (Line* l = first; l != last; ++l) scratch[next[byte_at(*l, depth)]++] = *l;
  std::copy(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(n), first);
  for (int b = 1; b < 257; ++b)
    if (count[b + 1] - count[b] > 1)
      radix_sort(first + count[b], first + count[b + 1], depth + 1, scratch);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: linord_baseline input output\n");
    return 2;
  }
  int in = ::open(argv[1], O_RDONLY);
  if (in < 0) return std::perror(argv[1]), 1;
  std::vector<char> data(static_cast<std::size_t>(::lseek(in, 0, SEEK_END)));
  std::size_t have = 0;
  while (have < data.size()) {
    ssize_t got = ::pread(in, data.data() + have, data.size() - have, static_cast<off_t>(have));
    if (got <= 0) return std::perror(argv[1]), 1;
    have += static_cast<std::size_t>(got);
  }
  std::vector<Line> lines;
  for (const char *p = data.data(), *end = p + data.size(); p < end;) {
    const char* nl =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (!nl) nl = end;
    lines.emplace_back(p, static_cast<std::size_t>(nl - p));
    p = nl + 1;
  }
  std::vector<Line> scratch;
  radix_sort(lines.data(), lines.data() + lines.size(), 0, scratch);
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) return std::perror(argv[2]), 1;
  static char buf[1 << 20];
  std::setvbuf(out, buf, _IOFBF, sizeof buf);
  for (const Line& l : lines) {
    std::fwrite(l.data(), 1, l.size(), out);
    std::fputc('\n', out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
