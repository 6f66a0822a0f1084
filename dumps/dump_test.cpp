/*
 * Checks the unit texts of each digit style against fixed expectations, converting every input in
 * blocks of several sizes so that state carried across block edges is exercised.
 */
#include "dumps/dump.h"

#include <gtest/gtest.h>

#include <string>

#include "dumps/convert_in_blocks.h"

namespace dumps {
namespace {

// Runs a fresh Dumper over the input in blocks of `block` bytes and returns the joined text.
std::string dump(DigitStyle style, std::string_view in, std::size_t block) {
  return convert_in_blocks(Dumper(style), in, block);
}

struct DumpCase {
  DigitStyle style;
  std::string in;
  std::string want;
};

// Gives the style a readable name for failure messages.
const char* name_of(DigitStyle style) {
  switch (style) {
    case DigitStyle::kHex: return "hex";
    case DigitStyle::kDecimal: return "decimal";
    case DigitStyle::kBinary: return "binary";
    case DigitStyle::kSigned: return "signed";
    case DigitStyle::kWordHex: return "word";
  }
  return "?";
}

// Each case must give the same text for every block size; a failure names the style, the input and
// the block.
void check(const DumpCase& c) {
  // Blocks of 1, 2 and 3 put every b2dump line end and every w16dump word
  // across a block edge.
  for (std::size_t block : {1u, 2u, 3u, 4096u})
    EXPECT_EQ(dump(c.style, c.in, block), c.want)
        << name_of(c.style) << " " << testing::PrintToString(c.in) << " block " << block;
}

TEST(Dumper, UnitTextsOfEachStyle) {
  using std::string_literals::operator""s;
  // Inputs holding a 00 byte use the s literal, since a plain string literal would end at that
  // byte.
  const DumpCase cases[] = {
      {DigitStyle::kHex, "\x41\x0A\xFF", " 41 0A FF"},
      {DigitStyle::kDecimal, "\x41\x0A\xFF", " 065 010 255"},
      {DigitStyle::kBinary, "\x41\x0A\xFF", " 01000001 00001010 11111111"},
      {DigitStyle::kSigned, "\x41\x0A\xFF", " 65      10      -1     "},
      {DigitStyle::kWordHex, "\x34\x12", " 1234"},
      // Upper-case digits only; CR, LF, 1A and 00 are bytes like any other.
      {DigitStyle::kHex, "\xAB\xCD\xEF\x0D\x1A\x00"s, " AB CD EF 0D 1A 00"},
      {DigitStyle::kDecimal, "\x00\x09\x63\x64\xC8"s, " 000 009 099 100 200"},
      {DigitStyle::kSigned, "\x80\x7F\x00\x9C\xF6\x64"s,
       " -128    127     0       -100    -10     100    "},
      {DigitStyle::kWordHex, "\xCD\xAB\x00\x0F"s, " ABCD 0F00"},
      {DigitStyle::kHex, "", ""},
      {DigitStyle::kBinary, "", ""},
  };
  for (const DumpCase& c : cases) check(c);
}

TEST(Dumper, BinaryEndsEveryEighthUnitWithCrLf) {
  const std::string line =
      " 00000000 00000001 00000010 00000011 00000100 00000101 00000110 00000111\r\n";
  // Eight binary units of nine characters each, plus CR LF: 8 × 9 + 2 = 74.
  ASSERT_EQ(line.size(), 74u);
  const std::string eight("\x00\x01\x02\x03\x04\x05\x06\x07", 8);
  const DumpCase cases[] = {
      {DigitStyle::kBinary, eight, line},
      {DigitStyle::kBinary, eight + "\x80", line + " 10000000"},
      {DigitStyle::kBinary, eight + eight, line + line},
  };
  for (const DumpCase& c : cases) check(c);
  // A ninth unit adds nine characters and no CR LF: 74 + 9 = 83.
  EXPECT_EQ(dump(DigitStyle::kBinary, eight + "\x80", 4096).size(), 83u);
}

// An odd-length input leaves a half word, which finish() writes with a 00 high byte, so a lone AB
// reads 00AB.
TEST(Dumper, OddWordInputEndsWithZeroHighByte) {
  const DumpCase cases[] = {
      {DigitStyle::kWordHex, "\xAB", " 00AB"},
      {DigitStyle::kWordHex, "\x34\x12\xAB", " 1234 00AB"},
      {DigitStyle::kWordHex, "\xFF\xFF\x01", " FFFF 0001"},
  };
  for (const DumpCase& c : cases) check(c);
}

}  // namespace
}  // namespace dumps
