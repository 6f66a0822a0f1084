#include "linord/order.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace linord {
namespace {

// The letters of the alphabet in collation order, each followed by its
// accented variants in the kamenicky code page. A byte's position here is
// its weight; every other byte is weighed after these, in byte order.
constexpr std::uint8_t kLetterSequence[] = {
    0x41, 0x61, 0x8F, 0xA0, 0x8E, 0x84,              // A
    0x42, 0x62,                                      // B
    0x43, 0x63, 0x80, 0x87,                          // C
    0x44, 0x64, 0x85, 0x83,                          // D
    0x45, 0x65, 0x90, 0x82, 0x89, 0x88,              // E
    0x46, 0x66, 0x47, 0x67, 0x48, 0x68,              // F G H
    0x49, 0x69, 0x8B, 0xA1,                          // I
    0x4A, 0x6A, 0x4B, 0x6B,                          // J K
    0x4C, 0x6C, 0x9C, 0x8C, 0x8A, 0x8D,              // L
    0x4D, 0x6D,                                      // M
    0x4E, 0x6E, 0xA5, 0xA4,                          // N
    0x4F, 0x6F, 0x95, 0xA2, 0xA7, 0x93, 0x99, 0x94,  // O
    0x50, 0x70, 0x51, 0x71,                          // P Q
    0x52, 0x72, 0xAB, 0xAA, 0x9E, 0xA9,              // R
    0x53, 0x73, 0x9B, 0xA8,                          // S
    0x54, 0x74, 0x86, 0x9F,                          // T
    0x55, 0x75, 0x97, 0xA3, 0xA6, 0x96, 0x9A, 0x81,  // U
    0x56, 0x76, 0x57, 0x77, 0x58, 0x78,              // V W X
    0x59, 0x79, 0x9D, 0x98,                          // Y
    0x5A, 0x7A, 0x92, 0x91,                          // Z
};
static_assert(sizeof(kLetterSequence) == 96);

constexpr ByteTable make_weight_table() {
  ByteTable weight{};
  std::array<bool, 256> assigned{};
  int next = 0;
  for (std::uint8_t b : kLetterSequence) {
    weight[b] = static_cast<std::uint8_t>(next++);
    assigned[b] = true;
  }
  for (int b = 0; b < 256; ++b)
    if (!assigned[b]) weight[b] = static_cast<std::uint8_t>(next++);
  // A byte listed twice would leave the table short of a permutation.
  if (next != 256) throw "letter sequence holds a byte twice";
  return weight;
}

constexpr ByteTable make_fold_table(bool ignore_case) {
  ByteTable fold{};
  for (int b = 0; b < 256; ++b) {
    int v = b;
    if (b >= 0x80 && b <= 0xAB) v = static_cast<unsigned char>(kKamenickyBaseLetters[b - 0x80]);
    if (ignore_case && v >= 'a' && v <= 'z') v -= 0x20;
    fold[b] = static_cast<std::uint8_t>(v);
  }
  return fold;
}

constexpr ByteTable make_lower_table() {
  ByteTable lower{};
  for (int b = 0; b < 256; ++b)
    lower[b] = static_cast<std::uint8_t>(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
  return lower;
}

constexpr ByteTable make_identity_table() {
  ByteTable same{};
  for (int b = 0; b < 256; ++b) same[b] = static_cast<std::uint8_t>(b);
  return same;
}

constexpr ByteTable kWeight = make_weight_table();
constexpr ByteTable kFoldCase = make_fold_table(false);
constexpr ByteTable kFoldNoCase = make_fold_table(true);
constexpr ByteTable kLower = make_lower_table();
constexpr ByteTable kIdentity = make_identity_table();

const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Lexicographic order of the mapped bytes; a text that ends first sorts
// first. That is right for every table used here, since none maps a
// non-zero byte to 0 and the end of a text reads as 0.
int compare_mapped(std::string_view a, std::string_view b, const std::uint8_t* map) {
  const unsigned char* pa = bytes(a);
  const unsigned char* pb = bytes(b);
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (map[pa[i]] != map[pb[i]]) return int{map[pa[i]]} - int{map[pb[i]]};
  return (a.size() > b.size()) - (a.size() < b.size());
}

int compare_plain(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  if (n != 0) {
    int r = std::memcmp(a.data(), b.data(), n);
    if (r != 0) return r;
  }
  return (a.size() > b.size()) - (a.size() < b.size());
}

}  // namespace

ByteTable build_fold_table(bool ignore_case) { return ignore_case ? kFoldNoCase : kFoldCase; }

const ByteTable& weight_table() { return kWeight; }

Order::Order(int column, bool ignore_case, bool kamenicky, bool reverse)
    : column_(column > 0 ? static_cast<std::size_t>(column) : 0),
      ignore_case_(ignore_case),
      kamenicky_(kamenicky),
      sign_(reverse ? -1 : 1) {
  if (kamenicky_) fold_ = build_fold_table(ignore_case_);
  primary_ = kamenicky_ ? fold_.data() : ignore_case_ ? kLower.data() : kIdentity.data();
}

int Order::compare_from(std::size_t start, std::string_view a, std::string_view b) const {
  a.remove_prefix(start);
  b.remove_prefix(start);
  if (kamenicky_) {
    if (int r = compare_mapped(a, b, fold_.data())) return r;
    // Folding equal at every position means equal lengths; the weights,
    // a permutation, then tell apart any two different texts.
    if (int r = compare_mapped(a, b, kWeight.data())) return r;
    return 0;
  }
  if (ignore_case_) {
    if (int r = compare_mapped(a, b, kLower.data())) return r;
  }
  return compare_plain(a, b);
}

int Order::compare_lines(std::string_view a, std::string_view b) const {
  const std::size_t n = column_;
  if (n > 0) {
    const std::size_t la = a.size(), lb = b.size();
    if (la <= n && lb <= n) return sign_ * compare_from(0, a, b);
    // Lines too short to have a byte at the column come before all others.
    if (la < n && lb > n) return -sign_;
    if (la > n && lb < n) return sign_;
    if (int r = compare_from(n, a, b)) return sign_ * r;
  }
  return sign_ * compare_from(0, a, b);
}

std::uint64_t Order::key_prefix(std::string_view line, std::size_t from) const {
  // With a sort column the short lines form classes of their own, so the
  // whole comparison is left to compare_lines.
  if (column_ != 0) return 0;
  std::uint64_t key = 0;
  if (from >= line.size()) return 0;
  const unsigned char* p = bytes(line) + from;
  std::size_t n = std::min<std::size_t>(line.size() - from, 8);
  if (n == 8 && primary_ == kIdentity.data()) {  // the bytes themselves, read as one word
    std::memcpy(&key, p, 8);
    return std::endian::native == std::endian::little ? __builtin_bswap64(key) : key;
  }
  for (std::size_t i = 0; i < n; ++i) key |= std::uint64_t{primary_[p[i]]} << (56 - 8 * i);
  return key;
}

}  // namespace linord
