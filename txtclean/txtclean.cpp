#include "txtclean/txtclean.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "cli/file.h"

namespace txtclean {

namespace {

// Lines up to this length share the buffer with their CR LF; longer ones
// are written on their own so the buffer never holds more than its size.
constexpr std::size_t kLongLine = kOutputBuffer - 2;

// Files up to this size keep their exact average; from here on the
// figures are scaled down by 256 first, as the report always did.
constexpr std::uint64_t kExactAverageLimit = 16777216;

}  // namespace

std::optional<Settings> parse_args(const std::vector<std::string>& args) {
  if (args.empty()) return std::nullopt;
  Settings s;
  s.input = args[0];
  s.output = args.size() >= 2 ? args[1] : derive_output_name(args[0]);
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
  if (output_size >= kExactAverageLimit) {
    output_size /= 256;
    lines /= 256;
  }
  if (lines == 0) return std::nullopt;
  return Average{output_size / lines, output_size * 100 / lines % 100};
}

LoadResult load(int fd, std::uint64_t size) {
  LoadResult r;
  try {
    r.data = std::make_unique_for_overwrite<char[]>(size);
  } catch (const std::bad_alloc&) {
    r.error = LoadResult::Error::kNoMemory;
    return r;
  }
  // One read() returns at most about 2 GiB on Linux, so a large file takes
  // several; only an early end or an error makes the read short.
  while (r.got < size) {
    long n = cli::read_some(fd, r.data.get() + r.got, size - r.got, nullptr);
    if (n <= 0) {
      r.error = LoadResult::Error::kShortRead;
      break;
    }
    r.got += static_cast<std::uint64_t>(n);
  }
  return r;
}

LineWriter::LineWriter(int fd) : fd_(fd), buf_(kOutputBuffer) {}

bool LineWriter::add(std::string_view line) {
  if (failed()) return false;
  const std::size_t n = line.size();
  if (n + held_ > kLongLine) {
    if (!write_out(buf_.data(), held_)) return false;
    held_ = 0;
  }
  if (n > kLongLine) {
    if (!write_out(line.data(), n)) return false;
  } else if (n > 0) {  // an empty line may have no data pointer at all
    std::memcpy(buf_.data() + held_, line.data(), n);
    held_ += n;
  }
  buf_[held_++] = '\r';
  buf_[held_++] = '\n';
  ++stats_.lines;
  if (n > stats_.longest) stats_.longest = n;
  return true;
}

bool LineWriter::finish() {
  if (failed()) return false;
  bool ok = write_out(buf_.data(), held_);
  held_ = 0;
  return ok;
}

bool LineWriter::write_out(const char* data, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = ::write(fd_, data + done, n - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      asked_ = n;
      done_ = done;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  written_ += n;
  return true;
}

}  // namespace txtclean
