/*
 * Checks guidflip::run directly, without the console, so its lines end in a bare line feed. Only
 * the argument count and the text length choose the form, and case changes only for ASCII letters.
 * Byte arguments are cut or zero-padded to two digits, and every other shape gives the usage text.
 */
#include "guidflip/guidflip.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

const Args kBytes = {"E0", "4F", "D0", "20", "EA", "3A", "69", "10",
                     "A2", "D8", "08", "00", "2B", "30", "30", "9D"};

TEST(Guidflip, TextToBytes) {
  const char* want = "E0 4F D0 20 EA 3A 69 10 A2 D8 08 00 2B 30 30 9D \n";
  EXPECT_EQ(guidflip::run({"20d04fe0-3aea-1069-a2d8-08002b30309d"}), want);
  EXPECT_EQ(guidflip::run({"20D04FE0-3AEA-1069-A2D8-08002B30309D"}), want);
  // Positions alone decide: the separators are never read.
  EXPECT_EQ(guidflip::run({"20d04fe0x3aeax1069xa2d8x08002b30309d"}), want);
  // Only ASCII letters change case; other bytes pass through.
  EXPECT_EQ(guidflip::run({"zz\xe9\xe9"
                           "0000-0000-0000-0000-000000000000"}),
            "00 00 \xe9\xe9 ZZ 00 00 00 00 00 00 00 00 00 00 00 00 \n");
}

TEST(Guidflip, BytesToText) {
  const char* want = "20d04fe0-3aea-1069-a2d8-08002b30309d\n";
  EXPECT_EQ(guidflip::run(kBytes), want);
  Args lower = kBytes;
  for (auto& b : lower)
    for (auto& c : b) c = static_cast<char>(std::tolower(c));
  EXPECT_EQ(guidflip::run(lower), want);
  Args longer = kBytes;
  longer[1] = "4F00";  // only the first two characters count
  EXPECT_EQ(guidflip::run(longer), want);
}

TEST(Guidflip, ShortByteArgumentsGetLeadingZeros) {
  Args bytes(16, "1");
  bytes[0] = "";
  // The empty argument becomes "00" and each "1" becomes "01". The first argument fills the last
  // place of the first group, so that group reads 01010100.
  EXPECT_EQ(guidflip::run(bytes), "01010100-0101-0101-0101-010101010101\n");
}

TEST(Guidflip, UsageForEveryOtherShape) {
  const std::string usage(guidflip::kUsage);
  Args fifteen(kBytes.begin(), kBytes.end() - 1);
  Args seventeen = kBytes;
  seventeen.push_back("00");
  // The braced text and the 35-character text fail on length alone, as do the empty and the
  // 10000-character single arguments.
  const Args cases[] = {{},
                        fifteen,
                        seventeen,
                        {"a", "b"},
                        {"{20d04fe0-3aea-1069-a2d8-08002b30309d}"},
                        {"20d04fe0-3aea-1069-a2d8-08002b30309"},
                        {""},
                        {std::string(10000, 'x')}};
  for (const Args& args : cases) EXPECT_EQ(guidflip::run(args), usage) << args.size();
}

}  // namespace
