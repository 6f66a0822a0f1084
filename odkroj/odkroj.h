// odkroj: copies a byte range of a file into a new file. Offset and length
// are 64-bit numbers in decimal or hexadecimal ("#1bc0", "0x3e4"); the range
// is checked against the file's real size before the new file is created,
// and a range that runs past the end is shortened. A regular file is copied
// in the kernel where it can be, else in 64 KiB blocks; a pipe is read, its
// offset skipped by reading, and its real length decides the range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"

namespace odkroj {

inline constexpr std::string_view kBanner = "\nTrevik soft: Vyhryzac casti suboru (Verzia 2)\n\n";
inline constexpr std::string_view kUsage =
    "Pouzitie:\n"
    "ODKROJ Stary_subor Novy_subor Offset Dlzka\n"
    "   Odkrojnutie casti stareho suboru\n"
    "   a ulozenie tejto casti do noveho suboru\n"
    "Offset a dlzka mozy byt dekadicke (napr. 1000)\n"
    "alebo hexadecimalne (napr. #1bc0, 0X3e4, 0xF06)\n";
/// The argument exactly as typed.
inline constexpr char kBadHex[] = "Error: Zle zapisana hexadecimalna hodnota %s\n";
/// Old file, new file, offset twice, length twice (as typed, not shortened).
inline constexpr char kSummary[] =
    " Stary subor: %s\n"
    "  Novy subor: %s\n"
    "      Offset: 0x%04llX %llu\n"
    "       Dlzka: 0x%04llX %llu\n";
inline constexpr char kCannotOpen[] = "Nemozem otvorit %s\n";
/// The old file's size. Sizes and positions are printed in full, beyond
/// 32 bits too.
inline constexpr char kOffsetBeyondError[] =
    "\nChyba: Offset je vecsi ako dlzku stareho suboru %llu bajtov.\n";
/// The old file's size twice, then the shortened length twice.
inline constexpr char kShortened[] =
    "\nPozor:\n"
    "Odkrojnuta cast presahuje stary subor (0x%llX %llu bajtov).\n"
    "Dlzka odkrojavanej casti bude skratena na 0x%llX %llu bajtov.\n";
/// The new file's name. Creating it would empty the old file before a byte
/// of the range was read.
inline constexpr char kSameFileError[] = "\nChyba: Novy subor %s je ten isty ako stary subor.\n";
/// The old file's name and its position after the failed read.
inline constexpr char kReadError[] = "Chyba pri citani %s (fileoffset = %llu)\n";
inline constexpr char kWriteError[] = "Error pri zapise %s\n";
inline constexpr char kCannotClose[] = "Nemozem zatvorit %s\n";

/// The copy block; a short read drops the block it happened in, so its
/// size shows in the output.
inline constexpr std::size_t kBlock = 1 << 16;

struct Settings {
  std::string old_file;
  std::string new_file;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

/// Reads an offset or length: "#" or "0x"/"0X" and hexadecimal digits (no
/// digits is 0), or else a decimal number as atol reads it (leading white
/// space, a sign, digits up to the first other character, none is 0); a
/// negative decimal is taken modulo 2^32, so "-1" is 4294967295. Nothing
/// when a hexadecimal argument holds a character that is not a hex digit,
/// or when the value does not fit in 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view arg);

struct ParseResult {
  enum class Kind { kOk, kShowUsage, kBadNumber };
  Kind kind = Kind::kOk;
  Settings settings;
  std::string bad_number;  // the refused argument as typed, for kBadNumber
};

/// Reads the four arguments (without the program name); the offset is
/// checked before the length, so a bad offset is the one reported.
ParseResult parse_args(const std::vector<std::string>& args);

struct Range {
  bool offset_beyond = false;  // the offset lies past the end of the file
  bool shortened = false;      // the length was cut back to the end
  std::uint64_t length = 0;    // bytes to copy
};

/// Fits offset and length to a file of `size` bytes. An offset equal to
/// the size is accepted; the sum never overflows.
Range fit_range(std::uint64_t offset, std::uint64_t length, std::uint64_t size);

enum class CopyEnd {
  kDone,         // the whole length was copied
  kInputEnded,   // a stream ended inside the range; all it had was copied
  kShortRead,    // a block of a file did not arrive whole and was dropped
  kWriteFailed,  // `error` holds errno
};

struct CopyOutcome {
  CopyEnd end = CopyEnd::kDone;
  std::uint64_t copied = 0;    // bytes in the new file
  std::uint64_t position = 0;  // input position after the last read
  int error = 0;               // errno of a failed read, seek or write; 0 for a plain short read
};

/// Copies `length` bytes starting at `offset` of the regular file `in_fd`
/// to `out_fd`, in the kernel when both ends allow it, else in blocks of
/// `block` bytes. A block that does not arrive whole is dropped and the
/// copy stops there, whichever way the bytes travel.
CopyOutcome copy_range(int in_fd, int out_fd, std::uint64_t offset, std::uint64_t length,
                       std::size_t block = kBlock);

/// Copies up to `length` bytes of a stream from where it stands to
/// `out_fd`; the stream may end sooner (kInputEnded). `position` counts on
/// from `start`, the bytes of the stream already read.
CopyOutcome copy_stream(int in_fd, int out_fd, std::uint64_t start, std::uint64_t length,
                        std::size_t block = kBlock);

enum class Failure {
  kNone,
  kOpenInput,     // the old file cannot be opened; `error` holds errno
  kOffsetBeyond,  // the offset lies past `size`; no new file
  kSameFile,      // the new file names the old one; nothing touched
  kCreateOutput,  // the new file cannot be created; `error` holds errno
  kRead,          // a read came up short at `position`; `error` is 0 or errno
  kWrite,         // writing the new file failed; `error` holds errno
};

struct Outcome {
  Failure failure = Failure::kNone;
  int error = 0;
  std::uint64_t size = 0;      // the old file's size (of a stream: the bytes it had)
  std::uint64_t position = 0;  // for kRead
  int input_close_error = 0;   // closing the old file failed; the run went on
  int output_close_error = 0;  // closing the new file failed: the data may be lost
};

/// The whole cut after the summary: opens the old file, fits the range,
/// creates the new file, copies and closes both. The shortening warning
/// goes to `console` (for a stream, once its end shows); failures come
/// back in the outcome. A pipe or FIFO is read only as far as the range.
Outcome cut(const Settings& settings, cli::Console& console, std::size_t block = kBlock);

}  // namespace odkroj
