// txtclean: strips an arbitrary file down to lines of printable text. The
// input streams through in blocks: each run of text bytes comes out as a
// CR LF line and the line statistics are kept as running figures, so
// memory stays the same for any input size. Writing over the input goes
// through a new file renamed into place, so the input is never lost.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {
class Console;
}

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
inline constexpr const char* kNoMemoryError = "\nError: malloc(%llu) returned NULL\n";
inline constexpr const char* kShortReadError =
    "Error: Can not read file. Read only %llu from %llu bytes.\n";
inline constexpr const char* kShortWriteError =
    "Error: Can not write file. Write only %llu from %llu bytes.\n";
inline constexpr const char* kOutputSize = "   Output size: %llu\n";
inline constexpr const char* kLines = "  Lines number: %llu\n";
inline constexpr const char* kLongest = "  Longest line: %llu\n";
inline constexpr const char* kAverage = "  Average line: %llu.%02llu\n";
/// A FIFO hands its bytes out once, and opening it again to write would
/// wait for a reader that never comes.
inline constexpr const char* kSameFifoError = "Can't clean a pipe onto itself: %s\n";
/// A stream has no name to derive the output's from.
inline constexpr const char* kNameOutputError =
    "%s is not a regular file: give an output_file to clean it into.\n";

/// The exit status of a command line txtclean cannot use; every other
/// run ends with one of cli/status.h's.
inline constexpr int kStatusUsage = 3;
inline constexpr std::string_view kDefaultExtension = ".asc";

struct Settings {
  std::string input;
  std::string output;
  bool output_derived = false;  // no output name was given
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

/// TAB and 20..FF are text; every other byte (0A included) separates lines.
inline constexpr std::array<bool, 256> kIsText = [] {
  std::array<bool, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = b == '\t' || b >= 0x20;
  return t;
}();

struct LineStats {
  std::uint64_t lines = 0;
  std::uint64_t longest = 0;  // without its CR LF
};

/// The cleaning, fed block by block; what a line break depends on is
/// carried from one block to the next.
///
/// A run of separator bytes ends the line before it with one CR LF. A line
/// feed, though, opens the next line at once: a separator directly after
/// it (a second line feed, a control byte) ends that line while still
/// empty. So a run of control bytes with one line feed after it is one
/// break, leading control bytes up to the first line feed make no line, and
/// trailing ones (a final line end) make one empty last line.
class Cleaner {
 public:
  /// Room `clean` needs in its output for `n` input bytes: two per byte
  /// (a line feed after a line feed is a whole empty line) and space for
  /// whole-word stores past the end.
  static constexpr std::size_t output_room(std::size_t n) { return 2 * n + 16; }

  /// Cleans `n` bytes into `out`, which has output_room(n) bytes; returns
  /// how many it filled.
  std::size_t clean(const char* in, std::size_t n, char* out);
  /// Ends the last line after the last input byte (2 bytes into `out`);
  /// only for data of at least one byte.
  std::size_t finish(char* out);

  const LineStats& stats() const { return stats_; }

 private:
  std::size_t clean_bytes(const unsigned char* in, std::size_t n, char* out, std::size_t o);

  // True inside a line or directly after a line feed: the next separator
  // ends a line.
  bool line_open_ = false;
  // Bytes of the current line that earlier blocks already put out.
  std::uint64_t line_length_ = 0;
  LineStats stats_;
};

struct Average {
  std::uint64_t whole;
  std::uint64_t hundredths;
};

/// The average line length, CR LF included, cut (not rounded) after two
/// decimals; none without lines.
std::optional<Average> average_line(std::uint64_t output_size, std::uint64_t lines);

/// Input bytes per read. Output goes out once per block, at most about
/// twice as much; both buffers together stay near 768 KiB.
inline constexpr std::size_t kInputBlock = 1 << 18;

enum class Failure {
  kNone,
  kSameFifo,     // input and output are one FIFO: refused before it is opened
  kNoName,       // the input is a stream, and no output name was given
  kOpenInput,    // the input cannot be opened, sized or (a stream) read; `error` holds errno
  kSpool,        // a stream input could not be kept in a temporary file
  kNoMemory,     // `asked` bytes of buffer could not be allocated
  kShortRead,    // the input ended or failed after `done` of `asked` bytes
  kOpenOutput,   // the output (or the file that replaces the input) cannot be created
  kShortWrite,   // a write put `done` of `asked` bytes; `error` holds errno
  kCloseOutput,  // closing the output or putting it in place failed
};

struct Outcome {
  Failure failure = Failure::kNone;
  int error = 0;
  std::uint64_t done = 0, asked = 0;
  std::uint64_t output_size = 0;
  LineStats stats;
  std::string spool_folder = {};  // for kSpool: the folder the temporary file was to go to
};

/// The whole run after the file names are shown: opens the input (a
/// stream is kept whole in a temporary file first, so its size is known),
/// prints the input size, cleans the input into the output (through a
/// replacement file when the output is the input itself) and prints the
/// output figures. Failures are only returned, never printed.
Outcome run(const Settings& settings, cli::Console& console, std::size_t block = kInputBlock);

}  // namespace txtclean
