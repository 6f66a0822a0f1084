/*
 * Checks the byte counter against tallies known in advance or taken by a plain loop, including
 * lengths around the 8-byte step and runs long enough to fill a 16-bit cell. Then count_stream and
 * count_file are run over a scratch file in several block sizes, and count_file with sizes that no
 * longer match the file. It is run both split and unsplit, and on a descriptor that cannot be
 * read. Last, the table text is compared byte for byte.
 */
#include "charstat/charstat.h"

#include <gtest/gtest.h>

#include <cerrno>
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
  // The s suffix keeps the leading NUL; as a plain C string the argument would end before it and
  // add nothing.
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

// One value far more often than a narrow cell can hold, split over calls
// that do not end on a step.
TEST(Charstat, LongRunsOfOneValueCountExactly) {
  charstat::ByteCounts counts{};
  const std::string run(3'000'001, '\0');
  charstat::count_bytes(run, counts);
  charstat::count_bytes(std::string_view(run).substr(0, 524'287), counts);
  charstat::ByteCounts want{};
  // 3'000'001 plus 524'287. A run of one value puts 65535 increments into one cell of each table
  // per full chunk, exactly what a 16-bit cell holds.
  want[0] = 3'524'288;
  EXPECT_EQ(counts, want);
}

TEST(Charstat, CountsAStreamInAnyBlockSize) {
  testkit::ScratchDir dir;
  dir.write("in", "abcabca\n");
  // Blocks of 1 to 3 bytes make many short reads; 65536 takes the whole 8-byte file in one.
  for (std::size_t block : {1u, 2u, 3u, 65536u}) {
    int error = 0;
    cli::File file = cli::File::open_read(dir.file("in"), &error);
    charstat::ByteCounts counts{};
    charstat::CountOutcome r = charstat::count_stream(file.fd(), counts, block);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.bytes, 8u);
    charstat::ByteCounts want{};
    want['a'] = 3;
    want['b'] = want['c'] = 2;
    want['\n'] = 1;
    EXPECT_EQ(counts, want) << block;
  }
}

// A file counted in two halves at once gives what one reader from start to
// end gets, also when the size taken at opening is no longer true.
TEST(Charstat, CountsAFileInTwoHalvesLikeOneReader) {
  testkit::ScratchDir dir;
  const std::string bytes = "aaaabbbcc\n\xff";  // 11 bytes, an odd half
  dir.write("in", bytes);
  charstat::ByteCounts want{};
  want['a'] = 4;
  want['b'] = 3;
  want['c'] = 2;
  want['\n'] = want[0xff] = 1;
  struct Case {
    std::uint64_t size;
    const char* what;
  };
  // With the real size 11, size 4 gives halves [0,2) and [2,4), and the read on from 4 adds the
  // other 7 bytes. Size 40 gives a first half [0,20) that gets only 11, so that result stands
  // alone.
  const Case cases[] = {{11, "as opened"},
                        {4, "grown since"},
                        {3, "grown past twice"},
                        {15, "shrunk into the second half"},
                        {40, "shrunk into the first half"}};
  for (const Case& c : cases)
    for (std::size_t block : {1u, 2u, 3u, 4096u})
      for (std::uint64_t split : {std::uint64_t{0}, charstat::kSplitSize}) {
        int error = 0;
        cli::File file = cli::File::open_read(dir.file("in"), &error);
        charstat::ByteCounts counts{};
        charstat::CountOutcome r = charstat::count_file(file.fd(), c.size, counts, block, split);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(r.bytes, 11u) << c.what << " block " << block << " split " << split;
        EXPECT_EQ(counts, want) << c.what << " block " << block << " split " << split;
      }
}

TEST(Charstat, AFailedReadEndsTheCount) {
  testkit::ScratchDir dir;
  int error = 0;
  cli::File write_only = cli::File::open_write(dir.file("w"), &error);
  ASSERT_TRUE(write_only.is_open());
  for (std::uint64_t split : {std::uint64_t{0}, charstat::kSplitSize}) {
    charstat::ByteCounts counts{};
    // Reads fail with EBADF on both halves when split; the first half's failure is what comes
    // back, with nothing counted.
    charstat::CountOutcome r = charstat::count_file(write_only.fd(), 100, counts, 7, split);
    EXPECT_EQ(r.error, EBADF) << split;
    EXPECT_EQ(r.bytes, 0u);
    EXPECT_EQ(counts, charstat::ByteCounts{});
  }
  charstat::ByteCounts counts{};
  EXPECT_EQ(charstat::count_stream(write_only.fd(), counts).error, EBADF);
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
  // 00, 0A and 1F show as a space, as 20 does by being one; 7F and FF are printed as the raw byte.
  EXPECT_EQ(charstat::format_table(counts),
            "  00   1\n  0A   2\n  1F   4\n  20   6\n  41 A 1\n  7F \x7f 3\n"
            "  FF \xff 5000000000\n");
}

}  // namespace
