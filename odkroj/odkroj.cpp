#include "odkroj/odkroj.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "cli/file.h"
#include "cli/hex.h"
#include "cli/input.h"
#include "cli/io.h"
#include "cli/ordered.h"
#include "cli/output.h"

namespace odkroj {
namespace {

using ull = unsigned long long;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::optional<std::uint64_t> parse_hex(std::string_view digits) {
  std::uint64_t value = 0;
  for (char c : digits) {
    int digit = cli::kHexValue[static_cast<unsigned char>(c)];
    if (digit < 0 || value >> 60 != 0) return std::nullopt;  // not a digit, or a 17th one
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value;
}

// As atol reads it, but a value beyond 64 bits is refused rather than
// wrapped or clamped: a cut from a silently different offset is worse than
// none.
std::optional<std::uint64_t> parse_decimal(std::string_view arg) {
  std::size_t i = arg.find_first_not_of(" \t\n\v\f\r");
  if (i == std::string_view::npos) return 0;
  const bool negative = arg[i] == '-';
  if (arg[i] == '-' || arg[i] == '+') ++i;
  std::uint64_t magnitude = 0;
  for (; i < arg.size() && arg[i] >= '0' && arg[i] <= '9'; ++i) {
    const auto digit = static_cast<std::uint64_t>(arg[i] - '0');
    if (magnitude > (kMax - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return magnitude;
  // A negative number is the signed 64-bit value atol gives, taken as an
  // unsigned 32-bit value: "-1" stays 4294967295, as users know it.
  if (magnitude > std::uint64_t{1} << 63) return std::nullopt;
  return static_cast<std::uint32_t>(0 - magnitude);
}

void warn_shortened(cli::Console& console, std::uint64_t size, std::uint64_t length) {
  console.printf(kShortened, static_cast<ull>(size), static_cast<ull>(size),
                 static_cast<ull>(length), static_cast<ull>(length));
}

// The read and write loop, for a stream and for what the kernel left of a
// file's range. Every block but the last is read whole, so where a block
// comes up short is the end of the data: a stream's last bytes belong to
// the cut, while a file that ends sooner than its size said (or fails)
// loses that block.
void copy_blocks(int in_fd, int out_fd, std::uint64_t length, std::size_t block, bool stream,
                 CopyOutcome& r) {
  std::vector<char> buf(static_cast<std::size_t>(std::min<std::uint64_t>(length, block)));
  while (r.copied < length) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(length - r.copied, buf.size()));
    const long got = cli::ordered_read_full(in_fd, buf.data(), want, &r.error);
    if (got < 0) {
      // The bytes this block got before the failure moved the file on.
      const off_t at = stream ? -1 : ::lseek(in_fd, 0, SEEK_CUR);
      if (at >= 0) r.position = static_cast<std::uint64_t>(at);
      r.end = CopyEnd::kShortRead;
      return;
    }
    r.position += static_cast<std::uint64_t>(got);
    if (static_cast<std::size_t>(got) < want && !stream) {
      r.end = CopyEnd::kShortRead;
      return;
    }
    if ((r.error = cli::ordered_write_all(out_fd, buf.data(), static_cast<std::size_t>(got))) !=
        0) {
      r.end = CopyEnd::kWriteFailed;
      return;
    }
    r.copied += static_cast<std::uint64_t>(got);
    if (static_cast<std::size_t>(got) < want) {
      r.end = CopyEnd::kInputEnded;
      return;
    }
  }
}

// Copies as much of the range as the kernel will, page cache to page cache:
// the bytes are copied once instead of twice through a buffer here. It
// stops at the first refusal, failure or early end and leaves the rest to
// the block loop, which words a read error apart from a write error and
// drops a partial block; bytes copied past the last whole block are taken
// back from the new file for that. False when taking them back failed.
bool copy_in_kernel(int in_fd, int out_fd, std::uint64_t offset, std::uint64_t length,
                    std::size_t block, CopyOutcome& r) {
  cli::show_console();
  auto in_at = static_cast<off_t>(offset);
  std::uint64_t done = 0;
  while (done < length) {
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(length - done, 1 << 30));
    const ssize_t n = ::copy_file_range(in_fd, &in_at, out_fd, nullptr, chunk, 0);
    if (n > 0)
      done += static_cast<std::uint64_t>(n);
    else if (n == 0 || errno != EINTR)
      break;
  }
  const std::uint64_t whole = done == length ? done : done - done % block;
  if (whole < done) {
    const off_t end = ::lseek(out_fd, 0, SEEK_CUR);
    const off_t back = end - static_cast<off_t>(done - whole);
    if (end < 0 || ::ftruncate(out_fd, back) != 0 || ::lseek(out_fd, back, SEEK_SET) < 0) {
      r.end = CopyEnd::kWriteFailed;
      r.error = errno;
      return false;
    }
  }
  r.copied = whole;
  r.position = offset + whole;
  return true;
}

// Reads past the first `offset` bytes of a stream. Returns the bytes it
// had; fewer than `offset` when it ended or failed (`*error` set).
std::uint64_t skip_stream(int fd, std::uint64_t offset, std::size_t block, int* error) {
  std::vector<char> buf(static_cast<std::size_t>(std::min<std::uint64_t>(offset, block)));
  std::uint64_t skipped = 0;
  while (skipped < offset) {
    const long got = cli::ordered_read_some(
        fd, buf.data(),
        static_cast<std::size_t>(std::min<std::uint64_t>(offset - skipped, buf.size())), error);
    if (got <= 0) break;
    skipped += static_cast<std::uint64_t>(got);
  }
  return skipped;
}

}  // namespace

std::optional<std::uint64_t> parse_number(std::string_view arg) {
  if (arg.starts_with('#')) return parse_hex(arg.substr(1));
  if (arg.starts_with("0x") || arg.starts_with("0X")) return parse_hex(arg.substr(2));
  return parse_decimal(arg);
}

ParseResult parse_args(const std::vector<std::string>& args) {
  ParseResult p;
  if (args.size() != 4) {
    p.kind = ParseResult::Kind::kShowUsage;
    return p;
  }
  p.settings.old_file = args[0];
  p.settings.new_file = args[1];
  for (auto [arg, value] :
       {std::pair{&args[2], &p.settings.offset}, {&args[3], &p.settings.length}}) {
    std::optional<std::uint64_t> number = parse_number(*arg);
    if (!number) {
      p.kind = ParseResult::Kind::kBadNumber;
      p.bad_number = *arg;
      return p;
    }
    *value = *number;
  }
  return p;
}

Range fit_range(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  Range r;
  if (offset > size) {
    r.offset_beyond = true;
    return r;
  }
  r.length = length;
  if (length > size - offset) {
    r.length = size - offset;
    r.shortened = true;
  }
  return r;
}

CopyOutcome copy_range(int in_fd, int out_fd, std::uint64_t offset, std::uint64_t length,
                       std::size_t block) {
  block = std::max<std::size_t>(block, 1);
  CopyOutcome r;
  r.position = offset;
  if (!copy_in_kernel(in_fd, out_fd, offset, length, block, r) || r.copied == length) return r;
  if (r.position > 0 && ::lseek(in_fd, static_cast<off_t>(r.position), SEEK_SET) < 0) {
    r.end = CopyEnd::kShortRead;
    r.error = errno;
    return r;
  }
  copy_blocks(in_fd, out_fd, length, block, false, r);
  return r;
}

CopyOutcome copy_stream(int in_fd, int out_fd, std::uint64_t start, std::uint64_t length,
                        std::size_t block) {
  CopyOutcome r;
  r.position = start;
  copy_blocks(in_fd, out_fd, length, std::max<std::size_t>(block, 1), true, r);
  return r;
}

Outcome cut(const Settings& s, cli::Console& console, std::size_t block) {
  block = std::max<std::size_t>(block, 1);
  Outcome o;
  cli::Input in = cli::open_input(s.old_file, &o.error);
  if (!in.file.is_open()) {
    o.failure = Failure::kOpenInput;
    return o;
  }
  std::uint64_t length = s.length;
  if (!in.stream) {
    o.size = in.size;
    const Range range = fit_range(s.offset, s.length, in.size);
    if (range.offset_beyond) {
      o.failure = Failure::kOffsetBeyond;
      return o;
    }
    if (range.shortened) warn_shortened(console, in.size, range.length);
    length = range.length;
  } else if (std::uint64_t had = skip_stream(in.file.fd(), s.offset, block, &o.error);
             had < s.offset) {
    // A stream tells its size only by ending; the bytes it had stand for it.
    o.size = o.position = had;
    o.failure = o.error != 0 ? Failure::kRead : Failure::kOffsetBeyond;
    return o;
  }

  cli::Output out = cli::create_output(s.new_file, &s.old_file);
  if (out.failure != cli::OutputFailure::kNone) {
    o.failure =
        out.failure == cli::OutputFailure::kSameFile ? Failure::kSameFile : Failure::kCreateOutput;
    o.error = out.error;
    return o;
  }
  const CopyOutcome copy = in.stream
                               ? copy_stream(in.file.fd(), out.file.fd(), s.offset, length, block)
                               : copy_range(in.file.fd(), out.file.fd(), s.offset, length, block);
  o.error = copy.error;
  o.position = copy.position;
  switch (copy.end) {
    case CopyEnd::kDone: break;
    case CopyEnd::kInputEnded:
      o.size = copy.position;
      warn_shortened(console, o.size, copy.copied);
      break;
    case CopyEnd::kShortRead: o.failure = Failure::kRead; break;
    case CopyEnd::kWriteFailed: o.failure = Failure::kWrite; return o;
  }
  o.input_close_error = in.file.close();
  o.output_close_error = out.file.close();
  return o;
}

}  // namespace odkroj
