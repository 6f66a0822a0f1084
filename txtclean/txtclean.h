// txtclean: strips an arbitrary file down to lines of printable text. The
// whole input is read into memory first, so the output may replace the
// input itself; the runs of text bytes come out as CR LF lines through a
// one-million-byte buffer, and the run reports line statistics.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txtclean {

inline constexpr std::string_view kBanner =
    "\nTrevik: Cleaning binary file to ASCII\nRemove non-ASCII characters under 32\n\n";
/// Takes the name the tool was invoked by.
inline constexpr const char* kUsage =
    "Use: %s input_file <output_file>\n\nIf no output_file, output will be\n"
    "written to input_file with extension .asc\n";
inline constexpr const char* kInputName = "    Input file: %s\n";
inline constexpr const char* kOutputName = "   Output file: %s\n";
inline constexpr const char* kInputSize = "    Input size: %llu\n";
inline constexpr std::string_view kNoData = "\nNo data to cleaning !\n";
inline constexpr const char* kNoMemory = "\nError: malloc(%llu) returned NULL\n";
inline constexpr const char* kShortRead =
    "Error: Can not read file. Read only %llu from %llu bytes.\n";
inline constexpr const char* kShortWrite =
    "Error: Can not write file. Write only %llu from %llu bytes.\n";
inline constexpr const char* kOutputSize = "   Output size: %llu\n";
inline constexpr const char* kLines = "  Lines number: %llu\n";
inline constexpr const char* kLongest = "  Longest line: %llu\n";
inline constexpr const char* kAverage = "  Average line: %llu.%02llu\n";

inline constexpr int kStatusUsage = 3;
inline constexpr std::string_view kDefaultExtension = ".asc";
/// Lines are gathered in a buffer of this size; a line that would not fit
/// together with its CR LF goes out on its own, straight from the input.
inline constexpr std::size_t kOutputBuffer = 1000000;

struct Settings {
  std::string input;
  std::string output;
};

/// Input name, then an optional output name; further words are ignored.
/// Empty when no argument is given.
std::optional<Settings> parse_args(const std::vector<std::string>& args);

/// Characters after which a dot no longer marks an extension: the drive
/// colon and both directory separators, so "v1.2/data" keeps its folder.
inline constexpr std::string_view kSeparators = "/\\:";

/// The input name without the extension after its last separator, followed
/// by ".asc". Any length works.
std::string derive_output_name(std::string_view input);

enum class ByteClass : std::uint8_t { kText, kLineFeed, kControl };

/// TAB and 20..FF are text; 0A ends a line; every other byte below 20 is a
/// control byte that separates lines.
inline constexpr std::array<ByteClass, 256> kByteClass = [] {
  std::array<ByteClass, 256> t{};
  for (int b = 0; b < 256; ++b)
    t[b] = b == '\n'                  ? ByteClass::kLineFeed
           : (b == '\t' || b >= 0x20) ? ByteClass::kText
                                      : ByteClass::kControl;
  return t;
}();

/// Calls `emit(line)` for every cleaned line of `data`, in order, until
/// `emit` returns false. Lines are views into `data`.
///
/// A run of control bytes, with at most one line feed after it, separates
/// two lines; a line feed directly after a line's text ends that line and
/// starts the next one at once, so a second line feed (or a control byte)
/// there makes an empty line. Leading control bytes up to and including the
/// first line feed make no line; trailing ones make one empty last line.
template <class Emit>
void clean_lines(std::string_view data, Emit&& emit) {
  const auto cls = [&](std::size_t i) { return kByteClass[static_cast<unsigned char>(data[i])]; };
  const std::size_t n = data.size();
  std::size_t pos = 0;
  while (pos < n) {
    while (cls(pos) == ByteClass::kControl) {
      if (++pos == n) {
        emit(std::string_view());
        return;
      }
    }
    if (cls(pos) == ByteClass::kLineFeed && ++pos == n) {
      emit(std::string_view());
      return;
    }
    const std::size_t start = pos;
    while (pos < n && cls(pos) == ByteClass::kText) ++pos;
    if (!emit(data.substr(start, pos - start))) return;
  }
}

struct LineStats {
  std::uint64_t lines = 0;
  std::uint64_t longest = 0;
};

struct Average {
  std::uint64_t whole;
  std::uint64_t hundredths;
};

/// The average line length, CR LF included, cut after two decimals. From
/// 16,777,216 output bytes on, both figures are divided by 256 first, and
/// with fewer than 256 lines there is then no average to print.
std::optional<Average> average_line(std::uint64_t output_size, std::uint64_t lines);

/// The input file read whole.
struct LoadResult {
  enum class Error { kNone, kNoMemory, kShortRead } error = Error::kNone;
  std::unique_ptr<char[]> data;
  std::uint64_t got = 0;  // bytes read, short of the size on kShortRead
};

/// Reads exactly `size` bytes from `fd` into one allocation of that size.
LoadResult load(int fd, std::uint64_t size);

/// Writes cleaned lines to a descriptor through the output buffer. The first
/// write that comes up short stops all further output.
class LineWriter {
 public:
  explicit LineWriter(int fd);
  /// Adds one line and its CR LF; false once a write has failed.
  bool add(std::string_view line);
  /// Writes what the buffer holds; false once a write has failed.
  bool finish();

  const LineStats& stats() const { return stats_; }
  /// Bytes written so far, outside the buffer.
  std::uint64_t written() const { return written_; }
  bool failed() const { return asked_ != 0; }
  /// The write that failed: bytes asked and bytes it wrote.
  std::uint64_t failed_asked() const { return asked_; }
  std::uint64_t failed_done() const { return done_; }

 private:
  bool write_out(const char* data, std::size_t n);

  int fd_;
  std::vector<char> buf_;
  std::size_t held_ = 0;
  LineStats stats_;
  std::uint64_t written_ = 0;
  std::uint64_t asked_ = 0, done_ = 0;
};

}  // namespace txtclean
