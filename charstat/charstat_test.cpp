#include "charstat/charstat.h"

#include <gtest/gtest.h>

#include <random>

#include "cli/file.h"
#include "testkit/testkit.h"

namespace {

using namespace std::string_literals;

TEST(Charstat, CountsBytes) {
  charstat::ByteCounts counts{};
  charstat::count_bytes("\n\nA", counts);
  charstat::count_bytes("", counts);
  // 17 bytes: two full 8-byte steps and a tail of one.
  charstat::count_bytes(std::string(16, 'a') + "\xff", counts);
  charstat::count_bytes("\0\x1a\r"s, counts);
  charstat::ByteCounts want{};
  want[0x0a] = 2;
  want[0x41] = 1;
  want['a'] = 16;
  want[0xff] = 1;
  want[0x00] = want[0x1a] = want[0x0d] = 1;
  EXPECT_EQ(counts, want);
}

// Every position inside and after the unrolled steps, against a plain loop.
TEST(Charstat, MatchesAPlainCountOnRandomData) {
  std::mt19937 random(7);
  std::string data(1000, '\0');
  for (char& c : data) c = static_cast<char>(random() % 6 == 0 ? 'x' : random());
  for (std::size_t len : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 999u, 1000u}) {
    charstat::ByteCounts got{}, want{};
    charstat::count_bytes(std::string_view(data).substr(0, len), got);
    for (std::size_t i = 0; i < len; ++i) ++want[static_cast<unsigned char>(data[i])];
    EXPECT_EQ(got, want) << len;
  }
}

TEST(Charstat, CountsAStreamInAnyBlockSize) {
  testkit::ScratchDir dir;
  dir.write("in", "abcabca\n");
  for (std::size_t block : {1u, 2u, 3u, 65536u}) {
    int error = 0;
    cli::File file = cli::File::open_read(dir.file("in"), &error);
    charstat::ByteCounts counts{};
    EXPECT_EQ(charstat::count_stream(file.fd(), counts, block), 0);
    charstat::ByteCounts want{};
    want['a'] = 3;
    want['b'] = want['c'] = 2;
    want['\n'] = 1;
    EXPECT_EQ(counts, want) << block;
  }
}

TEST(Charstat, FormatsTheTable) {
  charstat::ByteCounts counts{};
  EXPECT_EQ(charstat::format_table(counts), "");
  counts[0x00] = 1;
  counts[0x0a] = 2;
  counts[0x1f] = 4;
  counts[0x20] = 6;
  counts[0x41] = 1;
  counts[0x7f] = 3;
  counts[0xff] = 5000000000ull;  // past 32 bits
  EXPECT_EQ(charstat::format_table(counts),
            "  00   1\n  0A   2\n  1F   4\n  20   6\n  41 A 1\n  7F \x7f 3\n"
            "  FF \xff 5000000000\n");
}

}  // namespace
