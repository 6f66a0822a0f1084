#include "charstat/charstat.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <atomic>
#include <utility>

#include "cli/console.h"
#include "cli/helper_thread.h"
#include "cli/input.h"
#include "cli/io.h"
#include "cli/ordered.h"

namespace charstat {

namespace {

using ull = unsigned long long;

constexpr std::uint64_t kToTheEnd = std::numeric_limits<std::uint64_t>::max();
// The helper counts through a buffer of its own, so a small stack does.
constexpr std::size_t kHelperStack = std::size_t{256} << 10;

// Counts the bytes of [from, to) through `buffer`, stopping early where the
// file ends or a read fails. Reads by position and touches nothing shared,
// so two threads may count two ranges of one descriptor at once.
CountOutcome count_range(int fd, std::uint64_t from, std::uint64_t to, ByteCounts& counts,
                         std::vector<char>& buffer) {
  CountOutcome r;
  for (std::uint64_t at = from; at < to;) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), to - at));
    long got = cli::pread_some(fd, buffer.data(), want, at, &r.error);
    if (got <= 0) break;  // the end, or a failure kept in r.error
    count_bytes(std::string_view(buffer.data(), static_cast<std::size_t>(got)), counts);
    at += static_cast<std::uint64_t>(got);
    r.bytes += static_cast<std::uint64_t>(got);
  }
  return r;
}

}  // namespace

bool parse_args(const std::vector<std::string>& args, Settings* settings) {
  if (args.empty()) return false;
  settings->names = args;
  return true;
}

void count_bytes(std::string_view data, ByteCounts& counts) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t n = data.size();
  // Eight tables, one for each byte of an 8-byte step, so that equal bytes
  // close together (text, runs of zeros) land in different cells and no
  // increment waits for the one before it. With 16-bit cells all eight fit
  // in 4 KiB of L1; a chunk gives a cell at most 65535 increments.
  constexpr std::size_t kStep = 8;
  constexpr std::size_t kChunk = kStep * 0xFFFF;
  while (n >= kStep) {
    const std::size_t chunk = std::min(n, kChunk) / kStep * kStep;
    std::array<std::array<std::uint16_t, 256>, kStep> part{};
    for (std::size_t i = 0; i < chunk; i += kStep) {
      ++part[0][p[i]];
      ++part[1][p[i + 1]];
      ++part[2][p[i + 2]];
      ++part[3][p[i + 3]];
      ++part[4][p[i + 4]];
      ++part[5][p[i + 5]];
      ++part[6][p[i + 6]];
      ++part[7][p[i + 7]];
    }
    for (std::size_t b = 0; b < 256; ++b)
      for (const auto& table : part) counts[b] += table[b];
    p += chunk;
    n -= chunk;
  }
  for (; n > 0; --n) ++counts[*p++];
}

CountOutcome count_stream(int fd, ByteCounts& counts, std::size_t block) {
  std::vector<char> buf(std::max<std::size_t>(block, 1));
  CountOutcome r;
  for (;;) {
    long got = cli::ordered_read_some(fd, buf.data(), buf.size(), &r.error);
    if (got <= 0) return r;
    count_bytes(std::string_view(buf.data(), static_cast<std::size_t>(got)), counts);
    r.bytes += static_cast<std::uint64_t>(got);
  }
}

CountOutcome count_file(int fd, std::uint64_t size, ByteCounts& counts, std::size_t block,
                        std::uint64_t split_size) {
  cli::show_console();  // the file may be where standard output goes
  std::vector<char> buf(std::max<std::size_t>(block, 1));
  if (size < std::max<std::uint64_t>(split_size, 2))
    return count_range(fd, 0, kToTheEnd, counts, buf);

  // Reading and counting take about the same time, and both halves need
  // them; on a second core the file takes half as long.
  const std::uint64_t half = size / 2;
  ByteCounts second{};
  CountOutcome second_result;
  std::vector<char> second_buf(buf.size());
  // count_range never stops early, so nothing raises the flag but an
  // unwinding owner, which then still waits for the helper.
  std::atomic<bool> stop{false};
  cli::HelperThread helper(stop, kHelperStack);
  auto count_second_half = [&] { second_result = count_range(fd, half, size, second, second_buf); };
  if (!helper.start(count_second_half))
    return count_range(fd, 0, kToTheEnd, counts, buf);  // no thread to be had
  CountOutcome first = count_range(fd, 0, half, counts, buf);
  helper.join();
  // A reader going from start to end would have stopped where the first
  // half stopped short; what the helper counted beyond that never counts.
  if (first.error != 0 || first.bytes < half) return first;
  for (std::size_t b = 0; b < 256; ++b) counts[b] += second[b];
  first.bytes += second_result.bytes;
  if (second_result.error != 0 || second_result.bytes < size - half)
    return {first.bytes, second_result.error};
  // The file may have grown since it was opened: read on to its end.
  CountOutcome rest = count_range(fd, size, kToTheEnd, counts, buf);
  return {first.bytes + rest.bytes, rest.error};
}

std::string format_table(const ByteCounts& counts) {
  std::string table;
  char row[64];
  for (unsigned b = 0; b < 256; ++b) {
    if (counts[b] == 0) continue;
    const int shown = b < 0x20 ? ' ' : static_cast<int>(b);
    int n = std::snprintf(row, sizeof row, kRow, b, shown, static_cast<ull>(counts[b]));
    table.append(row, static_cast<std::size_t>(n));
  }
  return table;
}

Outcome run(const Settings& settings, cli::Console& console, const FailureSink& on_failure,
            std::size_t block, std::uint64_t split_size) {
  console.write("\n");
  ByteCounts counts{};
  std::uint64_t total = 0;
  Outcome outcome;
  auto fail = [&](const std::string& name, int error) {
    on_failure(name, error);
    outcome.all_read = false;
    outcome.error = error;
  };
  for (const std::string& name : settings.names) {
    int error = 0;
    cli::Input in = cli::open_input(name, &error);
    if (!in.file.is_open()) {
      fail(name, error);
      continue;
    }
    CountOutcome counted;
    std::uint64_t size;
    if (in.stream) {
      // A pipe or FIFO tells its size only by being read to its end.
      counted = count_stream(in.file.fd(), counts, block);
      size = counted.bytes;
      console.printf(kSizeLine, name.c_str(), static_cast<ull>(size));
    } else {
      size = in.size;
      console.printf(kSizeLine, name.c_str(), static_cast<ull>(size));
      counted = count_file(in.file.fd(), in.size, counts, block, split_size);
    }
    total += size;
    // A read error leaves this file's counts incomplete: say so, go on.
    if (counted.error != 0) fail(name, counted.error);
  }
  if (settings.names.size() > 1) console.printf(kTotalLine, static_cast<ull>(total));
  console.write("\n");
  console.write(format_table(counts));
  return outcome;
}

}  // namespace charstat
