// charstat: counts how often every byte value occurs in a set of files and
// prints each file's size, the total and one table summed over all files.
// The whole run lives here; main only parses, runs and finishes. Counters
// are 64-bit, so files past 4 GiB report exact figures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"

namespace charstat {

inline constexpr std::string_view kBanner = "\nTrevik soft: Character counter 1.01\n";
inline constexpr std::string_view kUsage =
    "Use: charstat file1 file2 file3 ...\n"
    "Wildcards supported, counts will be written to stdout.\n";
inline constexpr const char* kSizeLine = "  %s = %llu bytes\n";
inline constexpr const char* kTotalLine = "\nTotal length = %llu bytes\n";
inline constexpr const char* kRow = "  %02X %c %llu\n";

struct Settings {
  std::vector<std::string> names;  // after wildcard expansion, in order
};

/// Fills `settings` from the arguments after the program name; false when
/// there is none (the usage case).
bool parse_args(const std::vector<std::string>& args, Settings* settings);

/// Bytes per read. Large blocks halve the system calls of a 16 KiB block;
/// twice the block stays well inside the second-level cache.
inline constexpr std::size_t kBlock = std::size_t{1} << 18;
/// A regular file at least this large is counted in two halves at once:
/// below it, starting a thread costs more than it saves.
inline constexpr std::uint64_t kSplitSize = std::uint64_t{4} << 20;

struct Outcome {
  bool all_read = true;  // false when any name could not be opened or read to its end
  int error = 0;         // errno of the last failure
};

/// Hears of a name that could not be opened or read to its end, with the
/// saved errno, at the moment it fails.
using FailureSink = std::function<void(const std::string& name, int error)>;

/// The run after the banner: size lines, total, table on `console`. A name
/// that cannot be opened or read goes to `on_failure` and the run goes on.
Outcome run(const Settings& settings, cli::Console& console, const FailureSink& on_failure,
            std::size_t block = kBlock, std::uint64_t split_size = kSplitSize);

using ByteCounts = std::array<std::uint64_t, 256>;

/// Adds one to `counts[b]` for every byte b of `data`.
void count_bytes(std::string_view data, ByteCounts& counts);

struct CountOutcome {
  std::uint64_t bytes = 0;  // bytes read and counted
  int error = 0;            // errno of the read that failed, 0 when none did
};

/// Counts every byte `fd` delivers from its current position until a read
/// returns nothing. A failed read ends the count; the bytes before it stay
/// counted.
CountOutcome count_stream(int fd, ByteCounts& counts, std::size_t block = kBlock);

/// The same for a regular file whose size was `size` when it was opened,
/// counted from its start. From `split_size` on, the second half is counted
/// by a second thread; the counts are those of reading the file from start
/// to end, even when it grew, shrank or failed meanwhile.
CountOutcome count_file(int fd, std::uint64_t size, ByteCounts& counts, std::size_t block = kBlock,
                        std::uint64_t split_size = kSplitSize);

/// The table rows, one per byte value that occurs, in ascending order. The
/// control bytes 00..1F show as a space so they cannot disturb the console.
std::string format_table(const ByteCounts& counts);

}  // namespace charstat
