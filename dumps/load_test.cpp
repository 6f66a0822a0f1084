#include "dumps/load.h"

#include <gtest/gtest.h>

#include <string>

#include "dumps/convert_in_blocks.h"

namespace dumps {
namespace {

std::string load(std::string_view in, std::size_t block) {
  return convert_in_blocks(Loader(), in, block);
}

TEST(Loader, PairsDigitsAcrossAnythingElse) {
  using std::string_view_literals::operator""sv;
  struct Case {
    std::string_view in, want;
  };
  const Case cases[] = {
      {"41", "\x41"},
      {"4 1", "\x41"},
      {"4\r\n1", "\x41"},
      {"4-1", "\x41"},
      {"ab", "\xAB"},
      {"aB", "\xAB"},
      {"Ab", "\xAB"},
      {"AB", "\xAB"},
      {"g1h2", "\x12"},
      {"0x41", "\x04"},  // the x is skipped, the 1 waits and is dropped
      {"123", "\x12"},
      {"", ""},
      {"xyz \r\n\x1a", ""},
      {"4\x00"
       "1"sv,
       "\x41"},  // a zero byte is skipped like any other
      {"\xC1\xE1"
       "0\xFF"
       "9"sv,
       "\x09"},  // no folding or digits above 0x7F
      {"F\x1a"
       "e"sv,
       "\xFE"},  // 1A is no end of the text
      {" 12 34 AB 00 ff", "\x12\x34\xAB\x00\xFF"sv},
      {"`afgAFG@/:09", "\xAF\xAF\x09"},  // the neighbours of each digit range
  };
  // Blocks of 1 and 2 leave a waiting digit at every block edge.
  for (std::size_t block : {1u, 2u, 4096u})
    for (const Case& c : cases)
      EXPECT_EQ(load(c.in, block), c.want)
          << testing::PrintToString(std::string(c.in)) << " block " << block;
}

}  // namespace
}  // namespace dumps
