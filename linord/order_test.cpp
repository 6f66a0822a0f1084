#include "linord/order.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace linord {
namespace {

struct Switches {
  int column = 0;
  bool ignore_case = false, kamenicky = false, reverse = false;
};

Order make(const Switches& s) { return Order(s.column, s.ignore_case, s.kamenicky, s.reverse); }

int sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareLines, OrdersPairsUnderEverySwitch) {
  const Switches none, i{0, true}, k{0, false, true}, ki{0, true, true}, r{0, false, false, true};
  struct Case {
    Switches sw;
    std::string a, b;
    int want;  // sign of compare_lines(a, b)
  };
  const Case cases[] = {
      {none, "B", "a", -1},
      {none, "10", "9", -1},
      {none, "ab", "abc", -1},
      {none, "", "a", -1},
      {none, "\x80", "z", 1},  // bytes compare unsigned
      {r, "B", "a", 1},
      {r, "", "a", 1},
      {i, "ABC", "abc", -1},  // equal without case, then byte order
      {i, "abc", "ABD", -1},
      {i, "_x", "ax", -1},
      {k, "Caj",
       "\x80"
       "aj",
       -1},  // Caj < Čaj < caj < čaj
      {k,
       "\x80"
       "aj",
       "caj", -1},
      {k, "caj",
       "\x87"
       "aj",
       -1},
      {k,
       "\x80"
       "aj",
       "Dom", -1},
      {k, "ea",
       "\x84"
       "b",
       -1},  // ä folds to e
      {k,
       "\x84"
       "b",
       "ec", -1},
      {k, "\x84", "e", -1},  // then weighs in the A group, before e
      {k, "\x8E", "E", -1},
      {k, "Zebra", "auto", -1},
      {k, "\xAC", "\xAD", -1},  // outside the letters: byte order
      {ki, "Caj", "caj", -1},   // Caj < caj < Čaj < čaj
      {ki, "caj",
       "\x80"
       "aj",
       -1},
      {ki,
       "\x80"
       "aj",
       "\x87"
       "aj",
       -1},
      {ki, "ax", "_x", -1},
      {ki, "auto", "Zebra", -1},
      {{2}, "z", "yya", -1},  // no byte at the column: first
      {{2}, "yya", "xxb", -1},
      {{2, false, false, true}, "xxb", "yya", -1},
      {{2, false, false, true}, "yya", "z", -1},
      {{2}, "ab", "xxa", -1},  // exactly N bytes: an empty key
      {{5}, "b", "zz", -1},    // both short: whole lines
      {{1}, "xa", "ya", -1},   // equal keys: whole lines
      {{1, true}, "xA", "ya", -1},
      {{-3}, "b", "ab", 1},  // a negative column sorts whole lines
  };
  for (const Case& c : cases) {
    Order order = make(c.sw);
    EXPECT_EQ(sign(order.compare_lines(c.a, c.b)), c.want)
        << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b) << " column "
        << c.sw.column << " I" << c.sw.ignore_case << " K" << c.sw.kamenicky << " R"
        << c.sw.reverse;
    EXPECT_EQ(sign(order.compare_lines(c.b, c.a)), -c.want) << "reversed pair";
  }
}

// Random lines over a small alphabet with accented letters, checked under
// every switch combination: the order is total (zero only for identical
// lines), antisymmetric, and the prefix keys the sorts use agree with it.
TEST(CompareLines, TotalOrderAndPrefixKeysAgree) {
  const std::string alphabet = std::string("aAbBeE_ 1") + "\x80\x84\x87\x8E\x90\xA0\xFF";
  std::mt19937 rnd(7);
  std::vector<std::string> lines = {"", "a", "A"};
  for (int n = 0; n < 150; ++n) {
    std::string s(rnd() % 12, ' ');
    for (char& ch : s) ch = alphabet[rnd() % alphabet.size()];
    lines.push_back(s);
  }
  for (int column : {0, 1, 3})
    for (int bits = 0; bits < 8; ++bits) {
      Order order(column, bits & 1, bits & 2, (bits & 4) != 0);
      for (const std::string& a : lines)
        for (const std::string& b : lines) {
          int c = order.compare_lines(a, b);
          ASSERT_EQ(c == 0, a == b)
              << testing::PrintToString(a) << " " << testing::PrintToString(b);
          ASSERT_EQ(sign(c), -sign(order.compare_lines(b, a)));
          ASSERT_EQ(sign(order.compare_keyed(order.key_prefix(a), a, order.key_prefix(b), b)),
                    sign(c))
              << testing::PrintToString(a) << " " << testing::PrintToString(b) << " bits " << bits;
        }
    }
}

TEST(CollationTables, FoldAndWeightValues) {
  const ByteTable fold = build_fold_table(false), fold_i = build_fold_table(true);
  const ByteTable& w = weight_table();
  struct Case {
    int byte, fold, fold_i, weight;
  };
  const Case cases[] = {
      {0x00, 0x00, 0x00, 96},  {0x20, 0x20, 0x20, 128}, {0x41, 'A', 'A', 0},
      {0x61, 'a', 'A', 1},     {0x84, 'e', 'E', 5},     {0x8E, 'E', 'E', 4},
      {0x80, 'C', 'C', 10},    {0x87, 'c', 'C', 11},    {0xAB, 'R', 'R', 62},
      {0xAC, 0xAC, 0xAC, 172}, {0x91, 'z', 'Z', 95},    {0xFF, 0xFF, 0xFF, 255},
      {0x5F, 0x5F, 0x5F, 165},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fold[c.byte], c.fold) << c.byte;
    EXPECT_EQ(fold_i[c.byte], c.fold_i) << c.byte;
    EXPECT_EQ(w[c.byte], c.weight) << c.byte;
  }
  std::vector<bool> seen(256);
  for (int b = 0; b < 256; ++b) seen[w[b]] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256) << "weights are a permutation";
}

}  // namespace
}  // namespace linord
