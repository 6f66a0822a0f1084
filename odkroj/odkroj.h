// odkroj: copies a byte range of a file into a new file. Offset and length
// are 32-bit numbers in decimal or hexadecimal ("#1bc0", "0x3e4"); the range
// is checked against the file's real size before the new file is created,
// and a range that runs past the end is shortened. The copy moves 64 KiB
// blocks with plain read and write calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
    "      Offset: 0x%04X %u\n"
    "       Dlzka: 0x%04X %u\n";
inline constexpr char kCannotOpen[] = "Nemozem otvorit %s\n";
/// The old file's size. Sizes and positions are printed in full, beyond
/// 32 bits too.
inline constexpr char kOffsetBeyond[] =
    "\nChyba: Offset je vecsi ako dlzku stareho suboru %llu bajtov.\n";
/// The old file's size twice, then the shortened length twice.
inline constexpr char kShortened[] =
    "\nPozor:\n"
    "Odkrojnuta cast presahuje stary subor (0x%llX %llu bajtov).\n"
    "Dlzka odkrojavanej casti bude skratena na 0x%llX %llu bajtov.\n";
/// The new file's name. Creating it would empty the old file before a byte
/// of the range was read.
inline constexpr char kSameFile[] = "\nChyba: Novy subor %s je ten isty ako stary subor.\n";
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
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

/// Reads an offset or length: "#" or "0x"/"0X" and hexadecimal digits
/// (32 bits, the last eight digits count, no digits is 0), or else a
/// decimal number as atol reads it, taken modulo 2^32. Nothing when a
/// hexadecimal argument holds a character that is not a hex digit.
std::optional<std::uint32_t> parse_number(const std::string& arg);

struct Range {
  bool offset_beyond = false;  // the offset lies past the end of the file
  bool shortened = false;      // the length was cut back to the end
  std::uint64_t length = 0;    // bytes to copy
};

/// Fits offset and length to a file of `size` bytes. An offset equal to
/// the size is accepted; the sum never overflows.
Range fit_range(std::uint32_t offset, std::uint32_t length, std::uint64_t size);

enum class CopyEnd { kDone, kShortRead, kWriteFailed };

struct CopyResult {
  CopyEnd end = CopyEnd::kDone;
  std::uint64_t position = 0;  // old file position after the short read
  int error = 0;               // errno of a failed read, seek or write; 0 for a plain short one
};

/// Copies `length` bytes starting at `offset` of `in_fd` to `out_fd` in
/// blocks of `block` bytes. A block that does not arrive whole is dropped
/// and the copy stops there.
CopyResult copy_range(int in_fd, int out_fd, std::uint64_t offset, std::uint64_t length,
                      std::size_t block = kBlock);

}  // namespace odkroj
