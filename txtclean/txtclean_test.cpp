#include "txtclean/txtclean.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "cli/file.h"
#include "testkit/testkit.h"

namespace {

using namespace std::string_literals;

struct Cleaned {
  std::string out;
  std::uint64_t lines = 0, longest = 0;
};

Cleaned clean(std::string_view in) {
  Cleaned c;
  txtclean::clean_lines(in, [&](std::string_view line) {
    c.out += line;
    c.out += "\r\n";
    ++c.lines;
    c.longest = std::max<std::uint64_t>(c.longest, line.size());
    return true;
  });
  return c;
}

TEST(Txtclean, CleansByteSequences) {
  struct Case {
    std::string in, out;
    std::uint64_t lines, longest;
  };
  const Case cases[] = {
      {"A\nB", "A\r\nB\r\n", 2, 1},
      {"A\n", "A\r\n\r\n", 2, 1},  // the final line end gives a trailing empty line
      {"A\r\n", "A\r\n\r\n", 2, 1},
      {"\nA", "A\r\n", 1, 1},  // a leading line feed is swallowed
      {"\n\nA", "\r\nA\r\n", 2, 1},
      {"A\0\0\0B"s, "A\r\nB\r\n", 2, 1},  // a run of controls is one break
      {"A\n\0B"s, "A\r\n\r\nB\r\n", 3, 1},
      {"A\0\nB"s, "A\r\nB\r\n", 2, 1},  // the first LF after controls joins the break
      {"A\0\n\nB"s, "A\r\n\r\nB\r\n", 3, 1},
      {"A\n\n\nB", "A\r\n\r\n\r\nB\r\n", 4, 1},
      {"\0\x01\r\x1a\x1f"s, "\r\n", 1, 0},  // only controls: one empty line
      {"\n", "\r\n", 1, 0},
      {"x", "x\r\n", 1, 1},
      {"\x1b\x01\nab\x1a\x1a", "ab\r\n\r\n", 2, 2},
      {"a\tb\x7f\x80\xff c\013de", "a\tb\x7f\x80\xff c\r\nde\r\n", 2, 8},
  };
  for (const Case& c : cases) {
    Cleaned got = clean(c.in);
    EXPECT_EQ(got.out, c.out) << testing::PrintToString(c.in);
    EXPECT_EQ(got.lines, c.lines) << testing::PrintToString(c.in);
    EXPECT_EQ(got.longest, c.longest) << testing::PrintToString(c.in);
  }
}

TEST(Txtclean, DerivesOutputNames) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"data.bin", "data.asc"},
      {"data", "data.asc"},
      {"data.", "data.asc"},
      {"a.b.c", "a.b.asc"},
      {"x.asc", "x.asc"},
      {"dir.v1\\data", "dir.v1\\data.asc"},
      {"c:file", "c:file.asc"},
      {"dir.v1/data", "dir.v1/data.asc"},
      {"dir.v1/data.bin", "dir.v1/data.asc"},
      {"./data", "./data.asc"},
      {".profile", ".asc"},
  };
  for (const Case& c : cases) EXPECT_EQ(txtclean::derive_output_name(c.in), c.out) << c.in;
  // Far past any fixed name buffer, the name is still derived in full.
  std::string long_dir(300, 'd');
  EXPECT_EQ(txtclean::derive_output_name(long_dir + ".v2/" + long_dir + ".tar.gz"),
            long_dir + ".v2/" + long_dir + ".tar.asc");
}

TEST(Txtclean, ParsesArguments) {
  EXPECT_FALSE(txtclean::parse_args({}));
  auto one = txtclean::parse_args({"in.bin"});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->input, "in.bin");
  EXPECT_EQ(one->output, "in.asc");
  auto three = txtclean::parse_args({"in.bin", "out.txt", "ignored"});
  ASSERT_TRUE(three);
  EXPECT_EQ(three->output, "out.txt");
}

TEST(Txtclean, AverageLine) {
  struct Case {
    std::uint64_t size, lines;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> want;
  };
  const Case cases[] = {
      {6, 2, {{3, 0}}},
      {5, 2, {{2, 50}}},
      {200, 3, {{66, 66}}},  // hundredths are cut, not rounded
      {16777215, 7, {{2396745, 0}}},
      {16777216, 255, std::nullopt},  // scaled lines drop to 0: no average
      {16777216, 256, {{65536, 0}}},
      {16777216 + 255, 511, {{65536, 0}}},  // both scaled down before dividing
      {16777216 * 2ull, 768, {{43690, 66}}},
      // Past 4 GiB the figures stay exact instead of wrapping.
      {5000000000ull, 1000, {{6510416, 66}}},
      {5000000000ull, 255, std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = txtclean::average_line(c.size, c.lines);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.size << "/" << c.lines;
    if (got) {
      EXPECT_EQ(got->whole, c.want->first) << c.size << "/" << c.lines;
      EXPECT_EQ(got->hundredths, c.want->second) << c.size << "/" << c.lines;
    }
  }
}

// Lines around the buffer's limit: lines that fill it, lines too long for
// it, and an empty line after a direct write all come out in order.
TEST(Txtclean, LineWriterKeepsOrderAroundTheBufferLimit) {
  testkit::ScratchDir dir;
  const std::size_t lengths[] = {999998, 999999, 1, 500000, 499997, 0, 2000000, 0, 3};
  std::string want;
  int error = 0;
  {
    cli::File file = cli::File::open_write(dir.file("out"), &error);
    ASSERT_TRUE(file.is_open());
    txtclean::LineWriter writer(file.fd());
    char fill = 'a';
    for (std::size_t n : lengths) {
      std::string line(n, fill++);
      ASSERT_TRUE(writer.add(line));
      want += line + "\r\n";
    }
    ASSERT_TRUE(writer.finish());
    EXPECT_EQ(writer.written(), 5000016u);  // lengths plus 2 per line
    EXPECT_EQ(writer.stats().lines, 9u);
    EXPECT_EQ(writer.stats().longest, 2000000u);
  }
  EXPECT_TRUE(dir.read("out") == want);
}

TEST(Txtclean, LoadReportsAShortFile) {
  testkit::ScratchDir dir;
  dir.write("in", "abc");
  int error = 0;
  cli::File file = cli::File::open_read(dir.file("in"), &error);
  ASSERT_TRUE(file.is_open());
  txtclean::LoadResult r = txtclean::load(file.fd(), 5);  // the file shrank after sizing
  EXPECT_EQ(r.error, txtclean::LoadResult::Error::kShortRead);
  EXPECT_EQ(r.got, 3u);
}

}  // namespace
