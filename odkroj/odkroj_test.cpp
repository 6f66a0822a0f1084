/*
 * Unit tests for odkroj's number and argument parsing, for fitting an offset and length to a
 * file's size, and for its two copy routines. Most tests run a table of cases through one function
 * and stream the case's inputs into each failure message. The copy tests build real inputs and
 * outputs (scratch files, pipes and /dev/full) so that each CopyEnd value is reached. copy_range
 * runs every case twice, into a file and into a pipe, and both runs must give the same bytes and
 * outcome.
 */
#include "odkroj/odkroj.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <string>

#include "cli/file.h"
#include "testkit/testkit.h"

namespace {

// The table pins the rules: "#" or "0x"/"0X" makes the rest hexadecimal, and any character after
// the hex digits makes the whole input refused. Decimal skips leading blanks and a sign, stops at
// the first non-digit ("12abc" gives 12), and gives 0 when no digit is read. A negative value
// wraps modulo 2^32: 4294967297 mod 2^32 is 1, so "-4294967297" gives 2^32 - 1, the same as "-1".
TEST(ParseNumber, DecimalAndHexForms) {
  struct Case {
    std::string arg;
    std::optional<std::uint64_t> want;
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
      {"#123456789", 0x123456789},
      {"0xffffffffffffffff", 0xFFFFFFFFFFFFFFFF},
      {"#00000000000000000001", 1},  // leading zeros never overflow
      {"12abc", 12},
      {"-1", 4294967295u},
      {"-4294967297", 4294967295u},
      {"-9223372036854775808", 0},  // the most negative 64-bit value, taken modulo 2^32
      {" \t+42", 42},
      {"4294967296", 4294967296},
      {"4294967300", 4294967300},
      {"99999999999", 99999999999},
      {"18446744073709551615", 0xFFFFFFFFFFFFFFFF},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"x10", 0},
      {"#1G", std::nullopt},
      {"0x-1", std::nullopt},
      {"#12:", std::nullopt},
      {"0x 1", std::nullopt},
      {"#1 ", std::nullopt},
      // Beyond 64 bits: refused, never wrapped or clamped.
      {"#10000000000000000", std::nullopt},
      {"0x123456789abcdef01", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999abc", std::nullopt},
      {"-9223372036854775809", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(odkroj::parse_number(c.arg), c.want) << c.arg;
}

TEST(ParseArgs, CountAndNumbers) {
  using Kind = odkroj::ParseResult::Kind;
  // "#10" is hexadecimal 16, and 0x100000000 (2^32) checks that the length keeps more than 32
  // bits.
  odkroj::ParseResult ok = odkroj::parse_args({"a", "b", "#10", "0x100000000"});
  EXPECT_EQ(ok.kind, Kind::kOk);
  EXPECT_EQ(ok.settings.old_file, "a");
  EXPECT_EQ(ok.settings.new_file, "b");
  EXPECT_EQ(ok.settings.offset, 16u);
  EXPECT_EQ(ok.settings.length, 0x100000000u);
  // Exactly four arguments are accepted; three or five ask for the usage text.
  EXPECT_EQ(odkroj::parse_args({"a", "b", "1"}).kind, Kind::kShowUsage);
  EXPECT_EQ(odkroj::parse_args({"a", "b", "1", "2", "3"}).kind, Kind::kShowUsage);
  // The offset is checked first.
  odkroj::ParseResult bad = odkroj::parse_args({"a", "b", "#x", "#y"});
  EXPECT_EQ(bad.kind, Kind::kBadNumber);
  EXPECT_EQ(bad.bad_number, "#x");
  // With a valid offset, the bad length is the one reported.
  EXPECT_EQ(odkroj::parse_args({"a", "b", "0", "#y"}).bad_number, "#y");
}

TEST(FitRange, OffsetAndLengthAgainstSize) {
  constexpr std::uint64_t kMax = ~std::uint64_t{0};
  struct Case {
    std::uint64_t offset, length, size;
    bool beyond, shortened;
    std::uint64_t length_out;
  };
  // The length is cut to size minus offset. An offset equal to the size is not beyond the file,
  // but any length then shortens to 0. In {0xFFFFFFFF, 0xFFFFFFFF, 2^32 + 10}, the room left is
  // 2^32 + 10 - (2^32 - 1) = 11. The kMax rows show the clipping survives an offset plus length
  // that passes 64 bits.
  const Case cases[] = {
      {10, 90, 100, false, false, 90},
      {10, 91, 100, false, true, 90},
      {10, 0, 100, false, false, 0},
      {100, 0, 100, false, false, 0},
      {100, 1, 100, false, true, 0},
      {101, 0, 100, true, false, 0},
      {0xFFFFFFFF, 0, 100, true, false, 0},
      {50, 0xFFFFFFFF, 100, false, true, 50},  // the sum passes 32 bits
      {50, kMax, 100, false, true, 50},        // and 64 bits
      {kMax, kMax, 100, true, false, 0},
      {0xFFFFFFFF, 0xFFFFFFFF, 1ull << 33, false, false, 0xFFFFFFFF},
      {0xFFFFFFFF, 0xFFFFFFFF, (1ull << 32) + 10, false, true, 11},
      {1ull << 32, 5, (1ull << 32) + 4, false, true, 4},
      {(1ull << 32) + 5, 0, (1ull << 32) + 4, true, false, 0},
  };
  for (const Case& c : cases) {
    odkroj::Range r = odkroj::fit_range(c.offset, c.length, c.size);
    EXPECT_EQ(r.offset_beyond, c.beyond) << c.offset << " " << c.length << " " << c.size;
    EXPECT_EQ(r.shortened, c.shortened) << c.offset << " " << c.length << " " << c.size;
    EXPECT_EQ(r.length, c.length_out) << c.offset << " " << c.length << " " << c.size;
  }
}

// A pipe holding `bytes` and then its end.
cli::File pipe_with(const std::string& bytes) {
  int fds[2];
  // Nothing reads yet, so the bytes must fit in the pipe's buffer or this write would block.
  EXPECT_EQ(::pipe(fds), 0);
  EXPECT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fds[1]);
  return cli::File(fds[0]);
}

// Everything a pipe still holds, its writing end closed first.
std::string drain(cli::File& read_end, cli::File& write_end) {
  // With the write end closed, read returns 0 once the pipe is empty instead of waiting for more.
  write_end.close();
  std::string all;
  char buf[256];
  for (ssize_t n; (n = ::read(read_end.fd(), buf, sizeof buf)) > 0;) all.append(buf, n);
  return all;
}

// Into a file the kernel copies; into a pipe it refuses and the block loop
// does the work. Both must leave the same bytes.
TEST(CopyRange, WholeBlocksAndShortRead) {
  testkit::ScratchDir dir;
  dir.write("in", "abcdefghij");
  struct Case {
    std::uint64_t offset, length;
    std::string want;
    odkroj::CopyEnd end;
    std::uint64_t position;
  };
  // The block size is 4 (see the call below). For {1, 20}, "bcde" and "fghi" are whole blocks, and
  // the third read finds only "j" before the end.
  const Case cases[] = {
      {1, 8, "bcdefghi", odkroj::CopyEnd::kDone, 9},  // exactly two blocks of 4
      {1, 9, "bcdefghij", odkroj::CopyEnd::kDone, 10},
      {0, 0, "", odkroj::CopyEnd::kDone, 0},
      // The file ends inside the third block: that block is dropped and
      // the position is where the failed read left the file.
      {1, 20, "bcdefghi", odkroj::CopyEnd::kShortRead, 10},
      {2, 20, "cdefghij", odkroj::CopyEnd::kShortRead, 10},  // ends right after a block
      {12, 1, "", odkroj::CopyEnd::kShortRead, 12},
  };
  for (bool into_pipe : {false, true}) {
    for (const Case& c : cases) {
      int err = 0;
      cli::File in = cli::File::open_read(dir.file("in"), &err);
      cli::File out, pipe_in;
      if (into_pipe) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pipe_in = cli::File(fds[0]);
        out = cli::File(fds[1]);
      } else {
        out = cli::File::open_write(dir.file("out"), &err);
      }
      // in is opened fresh for each case, so no case inherits the file position of the one before.
      odkroj::CopyOutcome r = odkroj::copy_range(in.fd(), out.fd(), c.offset, c.length, 4);
      // The comma expression closes out before the scratch file is read back.
      const std::string got = into_pipe ? drain(pipe_in, out) : (out.close(), dir.read("out"));
      const std::string where = (into_pipe ? "pipe " : "file ") + std::to_string(c.offset) + " " +
                                std::to_string(c.length);
      EXPECT_EQ(got, c.want) << where;
      EXPECT_EQ(r.end, c.end) << where;
      EXPECT_EQ(r.copied, c.want.size()) << where;
      // Position is checked only for a case that ends early.
      if (c.end != odkroj::CopyEnd::kDone) {
        EXPECT_EQ(r.position, c.position) << where;
      }
      EXPECT_EQ(r.error, 0) << where;
    }
  }
}

TEST(CopyStream, StopsAtTheLengthOrTheEnd) {
  struct Case {
    std::uint64_t length;
    std::string want;
    odkroj::CopyEnd end;
  };
  const Case cases[] = {
      {8, "abcdefgh", odkroj::CopyEnd::kDone},
      {10, "abcdefghij", odkroj::CopyEnd::kDone},
      // A stream's last partial block is data, not a failed read.
      {11, "abcdefghij", odkroj::CopyEnd::kInputEnded},
      {100, "abcdefghij", odkroj::CopyEnd::kInputEnded},
      {0, "", odkroj::CopyEnd::kDone},
  };
  testkit::ScratchDir dir;
  for (const Case& c : cases) {
    cli::File in = pipe_with("abcdefghij");
    int err = 0;
    cli::File out = cli::File::open_write(dir.file("out"), &err);
    // The stream starts at position 7 with blocks of 4, so each result's position is 7 plus the
    // bytes copied.
    odkroj::CopyOutcome r = odkroj::copy_stream(in.fd(), out.fd(), 7, c.length, 4);
    out.close();
    EXPECT_EQ(dir.read("out"), c.want) << c.length;
    EXPECT_EQ(r.end, c.end) << c.length;
    EXPECT_EQ(r.copied, c.want.size()) << c.length;
    EXPECT_EQ(r.position, 7 + c.want.size()) << c.length;
  }
}

TEST(CopyRange, ReadFailure) {
  testkit::ScratchDir dir;
  int err = 0;
  // Opened for writing only, so the first read fails with EBADF before any byte moves.
  cli::File unreadable = cli::File::open_write(dir.file("in"), &err);
  cli::File out = cli::File::open_write(dir.file("out"), &err);
  odkroj::CopyOutcome r = odkroj::copy_range(unreadable.fd(), out.fd(), 0, 10);
  EXPECT_EQ(r.end, odkroj::CopyEnd::kShortRead);
  EXPECT_EQ(r.position, 0u);
  EXPECT_EQ(r.error, EBADF);
}

TEST(CopyRange, WriteFailure) {
  testkit::ScratchDir dir;
  dir.write("in", std::string(100, 'x'));
  int err = 0;
  cli::File in = cli::File::open_read(dir.file("in"), &err);
  // Every write to /dev/full fails with ENOSPC, so the copy ends as kWriteFailed.
  cli::File full = cli::File::open_write("/dev/full", &err);
  ASSERT_TRUE(full.is_open());
  odkroj::CopyOutcome r = odkroj::copy_range(in.fd(), full.fd(), 0, 100);
  EXPECT_EQ(r.end, odkroj::CopyEnd::kWriteFailed);
  EXPECT_EQ(r.error, ENOSPC);
}

}  // namespace
