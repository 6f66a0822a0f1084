#include "odkroj/odkroj.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "cli/file.h"
#include "testkit/testkit.h"

namespace {

TEST(ParseNumber, DecimalAndHexForms) {
  struct Case {
    std::string arg;
    std::optional<std::uint32_t> want;
  };
  const Case cases[] = {
      {"#1bc0", 7104},
      {"0X3e4", 996},
      {"0xF06", 3846},
      {"1000", 1000},
      {"0777", 777},  // a leading zero alone does not make it hexadecimal
      {"#", 0},
      {"0x", 0},
      {"#FFFFFFFF", 4294967295u},
      {"#123456789", 0x23456789},  // only the last eight digits count
      {"12abc", 12},
      {"-1", 4294967295u},
      {" \t+42", 42},
      {"4294967296", 0},
      {"abc", 0},
      {"", 0},
      {"x10", 0},
      {"#1G", std::nullopt},
      {"0x-1", std::nullopt},
      {"#12:", std::nullopt},
      {"0x 1", std::nullopt},
      {"#1 ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(odkroj::parse_number(c.arg), c.want) << c.arg;
}

TEST(FitRange, OffsetAndLengthAgainstSize) {
  struct Case {
    std::uint32_t offset, length;
    std::uint64_t size;
    bool beyond, shortened;
    std::uint64_t length_out;
  };
  const Case cases[] = {
      {10, 90, 100, false, false, 90},
      {10, 91, 100, false, true, 90},
      {10, 0, 100, false, false, 0},
      {100, 0, 100, false, false, 0},
      {100, 1, 100, false, true, 0},
      {101, 0, 100, true, false, 0},
      {0xFFFFFFFF, 0, 100, true, false, 0},
      {50, 0xFFFFFFFF, 100, false, true, 50},  // the sum passes 32 bits
      {0xFFFFFFFF, 0xFFFFFFFF, 1ull << 33, false, false, 0xFFFFFFFF},
      {0xFFFFFFFF, 0xFFFFFFFF, (1ull << 32) + 10, false, true, 11},
      {5, 5, (1ull << 32) + 4, false, false, 5},  // a size over 4 GiB is not cut to 32 bits
  };
  for (const Case& c : cases) {
    odkroj::Range r = odkroj::fit_range(c.offset, c.length, c.size);
    EXPECT_EQ(r.offset_beyond, c.beyond) << c.offset << " " << c.length << " " << c.size;
    EXPECT_EQ(r.shortened, c.shortened) << c.offset << " " << c.length << " " << c.size;
    EXPECT_EQ(r.length, c.length_out) << c.offset << " " << c.length << " " << c.size;
  }
}

TEST(CopyRange, WholeBlocksAndShortRead) {
  testkit::ScratchDir dir;
  dir.write("in", "abcdefghij");
  struct Case {
    std::uint64_t offset, length;
    std::string want;
    odkroj::CopyEnd end;
    std::uint64_t position;
  };
  const Case cases[] = {
      {1, 8, "bcdefghi", odkroj::CopyEnd::kDone, 1},  // exactly two blocks of 4
      {1, 9, "bcdefghij", odkroj::CopyEnd::kDone, 1},
      {0, 0, "", odkroj::CopyEnd::kDone, 0},
      // The file ends inside the third block: that block is dropped and
      // the position is where the failed read left the file.
      {1, 20, "bcdefghi", odkroj::CopyEnd::kShortRead, 10},
      {12, 1, "", odkroj::CopyEnd::kShortRead, 12},
  };
  for (const Case& c : cases) {
    int err = 0;
    cli::File in = cli::File::open_read(dir.file("in"), &err);
    cli::File out = cli::File::open_write(dir.file("out"), &err);
    odkroj::CopyResult r = odkroj::copy_range(in.fd(), out.fd(), c.offset, c.length, 4);
    out.close();
    EXPECT_EQ(dir.read("out"), c.want) << c.offset << " " << c.length;
    EXPECT_EQ(r.end, c.end) << c.offset << " " << c.length;
    if (c.end == odkroj::CopyEnd::kShortRead) {
      EXPECT_EQ(r.position, c.position);
    }
    EXPECT_EQ(r.error, 0);
  }
}

TEST(CopyRange, ReadFailure) {
  testkit::ScratchDir dir;
  int err = 0;
  cli::File unreadable = cli::File::open_write(dir.file("in"), &err);
  cli::File out = cli::File::open_write(dir.file("out"), &err);
  odkroj::CopyResult r = odkroj::copy_range(unreadable.fd(), out.fd(), 0, 10);
  EXPECT_EQ(r.end, odkroj::CopyEnd::kShortRead);
  EXPECT_EQ(r.position, 0u);
  EXPECT_EQ(r.error, EBADF);
}

TEST(CopyRange, WriteFailure) {
  testkit::ScratchDir dir;
  dir.write("in", std::string(100, 'x'));
  int err = 0;
  cli::File in = cli::File::open_read(dir.file("in"), &err);
  cli::File full = cli::File::open_write("/dev/full", &err);
  ASSERT_TRUE(full.is_open());
  odkroj::CopyResult r = odkroj::copy_range(in.fd(), full.fd(), 0, 100);
  EXPECT_EQ(r.end, odkroj::CopyEnd::kWriteFailed);
  EXPECT_EQ(r.error, ENOSPC);
}

}  // namespace
