#include "txtclean/txtclean.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "cli/console.h"
#include "cli/destination.h"
#include "cli/file.h"
#include "cli/input.h"
#include "cli/io.h"
#include "cli/ordered.h"

namespace txtclean {

std::optional<Settings> parse_args(const std::vector<std::string>& args) {
  if (args.empty()) return std::nullopt;
  Settings s;
  s.input = args[0];
  s.output = args.size() >= 2 ? args[1] : derive_output_name(args[0]);
  s.output_derived = args.size() < 2;
  return s;
}

std::string derive_output_name(std::string_view input) {
  const std::size_t separator = input.find_last_of(kSeparators);
  const std::size_t dot = input.rfind('.');
  if (dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator))
    input = input.substr(0, dot);
  std::string name(input);
  name += kDefaultExtension;
  return name;
}

std::optional<Average> average_line(std::uint64_t output_size, std::uint64_t lines) {
  if (lines == 0) return std::nullopt;
  // The hundredths from the remainder, so no product can overflow.
  return Average{output_size / lines, output_size % lines * 100 / lines};
}

namespace {

constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// True when some byte of the word is below 20: a word without one is all
// text. Exact for the question "is there one" (the usual has-less-than
// test, valid for limits up to 80).
constexpr bool has_byte_below_20(std::uint64_t w) {
  return ((w - kEachByte * 0x20) & ~w & kHighBits) != 0;
}

constexpr bool has_zero_byte(std::uint64_t w) { return ((w - kEachByte) & ~w & kHighBits) != 0; }

// True when every byte of the word is a control byte other than TAB and
// LF: such a word is one stretch of a break, whatever its bytes.
constexpr bool only_plain_controls(std::uint64_t w) {
  return (w & kEachByte * 0xE0) == 0 && !has_zero_byte(w ^ kEachByte * '\t') &&
         !has_zero_byte(w ^ kEachByte * '\n');
}

static_assert(!has_byte_below_20(0x2020202020202020) && has_byte_below_20(0xFFFFFFFFFFFFFF1F) &&
              has_byte_below_20(0x1FFFFFFFFFFFFFFF) && !has_byte_below_20(0xFFFFFFFFFFFFFFFF));
static_assert(only_plain_controls(0) && only_plain_controls(0x1F1F0D1A0B080100) &&
              !only_plain_controls(0x0000000000000900) &&
              !only_plain_controls(0x0A00000000000000) && !only_plain_controls(0x2000000000000000));

}  // namespace

std::size_t Cleaner::clean(const char* in, std::size_t n, char* out) {
  // The state lives in locals for the loop: every store into `out` could
  // otherwise alias the members and force them back to memory.
  const auto* bytes = reinterpret_cast<const unsigned char*>(in);
  bool open = line_open_;
  std::uint64_t lines = stats_.lines, longest = stats_.longest;
  std::size_t o = 0;
  // Where the current line began in `out`; before it when an earlier block
  // holds its first bytes.
  std::int64_t start = -static_cast<std::int64_t>(line_length_);

  // One byte at a time without a branch: the classes of binary data come
  // in no order a predictor could learn.
  auto clean_bytes = [&](const unsigned char* b, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      const unsigned char c = b[k];
      const bool text = kIsText[c];
      const bool ends = open && !text;
      const auto length = static_cast<std::uint64_t>(static_cast<std::int64_t>(o) - start);
      longest = ends && length > longest ? length : longest;
      out[o] = text ? static_cast<char>(c) : '\r';
      out[o + 1] = '\n';
      o += static_cast<std::size_t>(text) + 2 * static_cast<std::size_t>(ends);
      start = ends ? static_cast<std::int64_t>(o) : start;
      lines += ends;
      open = text || c == '\n';
    }
  };

  // Whole words of text are copied and whole words of control bytes
  // skipped; only mixed words go byte by byte.
  std::size_t i = 0;
  for (; n - i >= 8; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, bytes + i, 8);
    if (!has_byte_below_20(w)) {
      std::memcpy(out + o, &w, 8);
      o += 8;
      open = true;
    } else if (only_plain_controls(w)) {
      if (open) clean_bytes(bytes + i, 1);
      open = false;
    } else {
      clean_bytes(bytes + i, 8);
    }
  }
  clean_bytes(bytes + i, n - i);

  line_open_ = open;
  line_length_ = static_cast<std::uint64_t>(static_cast<std::int64_t>(o) - start);
  stats_.lines = lines;
  stats_.longest = longest;
  return o;
}

std::size_t Cleaner::finish(char* out) {
  // Whatever the last byte was, one line ends here: the text being
  // gathered, or the empty line that trailing separators leave.
  if (line_length_ > stats_.longest) stats_.longest = line_length_;
  ++stats_.lines;
  line_length_ = 0;
  line_open_ = false;
  out[0] = '\r';
  out[1] = '\n';
  return 2;
}

namespace {

Outcome failed(Failure failure, int error, std::uint64_t done = 0, std::uint64_t asked = 0) {
  Outcome r;
  r.failure = failure;
  r.error = error;
  r.done = done;
  r.asked = asked;
  return r;
}

// Writes all `n` bytes; a failed write reports what it managed.
Outcome write_block(int fd, const char* data, std::size_t n) {
  std::size_t done = 0;
  if (int error = cli::ordered_write_all(fd, data, n, &done))
    return failed(Failure::kShortWrite, error, done, n);
  return {};
}

// The two buffers of a run, taken before the output is touched.
struct Buffers {
  std::vector<char> input, output;
};

Outcome allocate(std::size_t block, Buffers* buffers) {
  try {
    buffers->input.resize(block);
    buffers->output.resize(Cleaner::output_room(block));
  } catch (const std::bad_alloc&) {
    return failed(Failure::kNoMemory, 0, 0, block + Cleaner::output_room(block));
  }
  return {};
}

// Streams `size` input bytes through the cleaner into `out_fd`.
Outcome clean_stream(int in_fd, std::uint64_t size, int out_fd, Buffers& buffers) {
  Cleaner cleaner;
  Outcome r;
  char* const output = buffers.output.data();
  for (std::uint64_t got = 0; got < size;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffers.input.size(), size - got));
    int error = 0;
    long n = cli::ordered_read_some(in_fd, buffers.input.data(), want, &error);
    if (n <= 0) return failed(Failure::kShortRead, n < 0 ? error : 0, got, size);
    got += static_cast<std::uint64_t>(n);
    std::size_t put = cleaner.clean(buffers.input.data(), static_cast<std::size_t>(n), output);
    if (got == size) put += cleaner.finish(output + put);
    if (Outcome w = write_block(out_fd, output, put); w.failure != Failure::kNone) return w;
    r.output_size += put;
  }
  r.stats = cleaner.stats();
  return r;
}

void print_report(const Outcome& r, cli::Console& console) {
  using ull = unsigned long long;
  console.printf(kOutputSize, ull(r.output_size));
  console.printf(kLines, ull(r.stats.lines));
  console.printf(kLongest, ull(r.stats.longest));
  if (auto average = average_line(r.output_size, r.stats.lines))
    console.printf(kAverage, ull(average->whole), ull(average->hundredths));
}

}  // namespace

Outcome run(const Settings& settings, cli::Console& console, std::size_t block) {
  if (cli::same_fifo(settings.input, settings.output)) return failed(Failure::kSameFifo, 0);
  // "/dev/stdin.asc" would be a file in /dev: a stream's text goes only
  // where the user names.
  if (settings.output_derived && cli::names_a_stream(settings.input))
    return failed(Failure::kNoName, 0);
  int error = 0;
  cli::Input in = cli::open_input(settings.input, &error);
  if (!in.file.is_open()) return failed(Failure::kOpenInput, error);
  // A stream cannot be the file it would be replaced by (a FIFO stays one).
  const bool may_replace = !in.stream;
  if (cli::SpoolFailure spooled = cli::spool(in); spooled.error != 0) {
    if (spooled.while_reading) return failed(Failure::kOpenInput, spooled.error);
    Outcome outcome = failed(Failure::kSpool, spooled.error);
    outcome.spool_folder = cli::temporary_folder();
    return outcome;
  }

  console.printf(kInputSize, static_cast<unsigned long long>(in.size));
  if (in.size == 0) {
    console.write(kNoData);
    return {};
  }
  Buffers buffers;
  if (Outcome o = allocate(block, &buffers); o.failure != Failure::kNone) return o;
  // Where the output is the input, a new file replaces it once complete.
  cli::Destination dest =
      cli::Destination::open(settings.output, may_replace ? &settings.input : nullptr, &error);
  if (!dest.is_open()) return failed(Failure::kOpenOutput, error);
  Outcome r = clean_stream(in.file.fd(), in.size, dest.fd(), buffers);
  if (r.failure != Failure::kNone) return r;
  // A close that fails may have lost data on the way to the disk.
  if ((error = dest.commit()) != 0) return failed(Failure::kCloseOutput, error);
  print_report(r, console);
  return r;
}

}  // namespace txtclean
