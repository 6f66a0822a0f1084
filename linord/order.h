// The order in which LINORD writes lines: compare_lines and the two
// collation tables of the kamenicky order (fold and weight). Every sort and
// merge of the tool decides with this order alone. It is a total order:
// only two identical lines compare equal, so any correct sort of the same
// lines writes the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace linord {

using ByteTable = std::array<std::uint8_t, 256>;

/// One base letter for each kamenicky byte 0x80..0xAB, in byte order.
inline constexpr std::string_view kKamenickyBaseLetters =
    "CuedeDTceELIllEAEzZooOuUyOUSLYRtaiounNUOsrrR";

/// Primary collation value of every byte for the kamenicky order.
ByteTable build_fold_table(bool ignore_case);
/// Secondary collation value (a permutation of 0..255); the same with or
/// without ignore case.
const ByteTable& weight_table();

class Order {
 public:
  /// `column` below 0 is taken as 0; `reverse` turns the order round.
  Order(int column, bool ignore_case, bool kamenicky, bool reverse);
  // `primary_` may point into the order's own fold table, which a copy
  // would leave behind; every pass shares the run's one order instead.
  Order(const Order&) = delete;
  Order& operator=(const Order&) = delete;

  /// Negative when `a` goes before `b`, positive when after, zero only for
  /// identical lines. Lines hold no zero byte and at most 250 bytes.
  int compare_lines(std::string_view a, std::string_view b) const;

  /// Eight bytes of a line's primary key from byte `from` on, big-endian
  /// (0 past its end), so that a difference in prefixes decides the order
  /// without touching the text. Between lines whose keys agree before
  /// `from`, equal prefixes say nothing; compare_lines then decides.
  /// Always 0 when keyed() is false.
  std::uint64_t key_prefix(std::string_view line, std::size_t from = 0) const;
  /// Whether the keys of key_prefix() decide anything: with a sort column
  /// the order is compare_lines alone.
  bool keyed() const { return column_ == 0; }
  bool descending() const { return sign_ < 0; }
  /// Which of 256 classes the first byte of its key puts a line in,
  /// numbered in output order: every line of a lower class goes before
  /// every line of a higher one. Only meaningful when keyed().
  unsigned first_rank(std::string_view line) const {
    const unsigned key = line.empty() ? 0u : primary_[static_cast<unsigned char>(line[0])];
    return sign_ < 0 ? 255 - key : key;
  }
  int compare_keyed(std::uint64_t prefix_a, std::string_view a, std::uint64_t prefix_b,
                    std::string_view b) const {
    if (prefix_a != prefix_b) return prefix_a < prefix_b ? -sign_ : sign_;
    return compare_lines(a, b);
  }

 private:
  int compare_from(std::size_t start, std::string_view a, std::string_view b) const;

  std::size_t column_;
  bool ignore_case_;
  bool kamenicky_;
  int sign_;  // -1 for the reverse order, else +1: the factor of every result
  ByteTable fold_{};
  // The table whose values make the first comparison pass; the prefix
  // keys are built from it.
  const std::uint8_t* primary_;
};

}  // namespace linord
