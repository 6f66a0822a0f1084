// charstat: counts how often every byte value occurs in a set of files and
// prints each file's size, the total and one table summed over all files.
// Counters are 64-bit, so files past 4 GiB report exact figures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace charstat {

inline constexpr std::string_view kBanner = "\nTrevik soft: Character counter 1.01\n";
inline constexpr std::string_view kUsage =
    "Use: charstat file1 file2 file3 ...\n"
    "Wildcards supported, counts will be written to stdout.\n";
inline constexpr const char* kSizeLine = "  %s = %llu bytes\n";
inline constexpr const char* kTotalLine = "\nTotal length = %llu bytes\n";
inline constexpr const char* kRow = "  %02X %c %llu\n";

using ByteCounts = std::array<std::uint64_t, 256>;

/// Adds one to `counts[b]` for every byte b of `data`.
void count_bytes(std::string_view data, ByteCounts& counts);

/// Counts every byte `fd` delivers until its end. Returns 0, or the errno of
/// a failed read (the bytes before it stay counted).
int count_stream(int fd, ByteCounts& counts, std::size_t block = std::size_t{1} << 18);

/// The table rows, one per byte value that occurs, in ascending order. The
/// control bytes 00..1F show as a space so they cannot disturb the console.
std::string format_table(const ByteCounts& counts);

}  // namespace charstat
