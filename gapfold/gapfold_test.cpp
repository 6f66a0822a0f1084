#include "gapfold/gapfold.h"

#include <gtest/gtest.h>

#include "cli/file.h"
#include "testkit/testkit.h"

namespace {

using namespace std::string_literals;

// Folds in place, as the tool's own buffer may, and into a separate buffer.
std::string fold(std::string text) {
  std::string apart(text.size(), '?');
  apart.resize(gapfold::fold_piece(text, apart.data()));
  text.resize(gapfold::fold_piece(text, text.data()));
  EXPECT_EQ(apart, text);
  return text;
}

TEST(Gapfold, FoldsSpaceRuns) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"a       b", "a\tb"},
      {"                x", "\t\tx"},
      {"ab   c", "ab   c"},           // ends before the tab stop
      {"abcdefg  x", "abcdefg\t x"},  // two spaces across the stop
      {"abcdefg x", "abcdefg x"},     // a single space never becomes a TAB
      {"abc     \n", "abc\t\n"},
      {"abc    \n", "abc    \n"},  // the line feed stands at the stop
      {"a\t      b", "a\t\tb"},    // a TAB counts as one byte
      {"a\t     b", "a\t     b"},
      {"           x", "\t   x"},
      {"abcdef  ", "abcdef\t"},  // a piece without a line feed
      {"abcdef ", "abcdef "},
      {" ", " "},
      {"  ", "  "},
      {"abc  \0   x"s, "abc  \0\t x"s},  // a zero byte is an ordinary byte
      {"a\0      b\n"s, "a\0\tb\n"s},
      {"abcdefgh        \r\n", "abcdefgh\t\r\n"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fold(c.in), c.out) << testing::PrintToString(c.in);
}

struct Folded {
  std::string out;
  std::uint64_t pieces = 0, marks = 0;
  gapfold::FoldOutcome result;
};

Folded fold_file(const std::string& in, std::size_t block) {
  testkit::ScratchDir dir;
  dir.write("in", in);
  int error = 0;
  cli::File input = cli::File::open_read(dir.file("in"), &error);
  cli::File output = cli::File::open_write(dir.file("out"), &error);
  Folded f;
  f.result = gapfold::fold_stream(
      input.fd(), output.fd(), [&] { ++f.marks; }, block);
  output.close();
  f.out = dir.read("out");
  return f;
}

// Text-mode line ends, the end-of-text byte and pieces, through blocks so
// small that every CR LF and every line crosses a block edge.
TEST(Gapfold, FoldsStreamsAcrossBlockEdges) {
  struct Case {
    std::string in, out;
    std::uint64_t pieces;
  };
  const std::string long_run = std::string(31998, 'a');
  const Case cases[] = {
      {"", "", 0},
      {"a       b\r\nc  \nd", "a\tb\r\nc  \r\nd", 3},
      {"ab      \r\n\r\n", "ab\t\r\n\r\n", 2},
      {"x\ry\r", "x\ry\r", 1},  // a lone CR is an ordinary byte
      {"a       b\n\x1a"
       "c       d\n",
       "a\tb\r\n", 1},
      // A long line goes in pieces; the second piece counts from 0 again,
      // so its first eight spaces fill a group of their own.
      {long_run + "         x\n", long_run + " \tx\r\n", 2},
      {long_run + "         x\r\n", long_run + " \tx\r\n", 2},
  };
  for (std::size_t block : {1u, 2u, 3u, 65536u}) {
    for (const Case& c : cases) {
      Folded f = fold_file(c.in, block);
      EXPECT_TRUE(f.out == c.out) << testing::PrintToString(c.in.substr(0, 40)) << " block "
                                  << block << " got "
                                  << testing::PrintToString(f.out.substr(0, 40));
      EXPECT_EQ(f.result.pieces, c.pieces) << "block " << block;
      EXPECT_EQ(f.marks, c.pieces);
      EXPECT_EQ(f.result.read_error, 0);
      EXPECT_EQ(f.result.write_error, 0);
    }
  }
}

TEST(Gapfold, ReportsAFullDisk) {
  testkit::ScratchDir dir;
  dir.write("in", "a\n");
  int error = 0;
  cli::File input = cli::File::open_read(dir.file("in"), &error);
  cli::File output = cli::File::open_write("/dev/full", &error);
  ASSERT_TRUE(output.is_open());
  auto r = gapfold::fold_stream(input.fd(), output.fd(), [] {});
  EXPECT_EQ(r.write_error, ENOSPC);
}

TEST(Gapfold, TakesExactlyTwoArguments) {
  EXPECT_FALSE(gapfold::parse_args({}));
  EXPECT_FALSE(gapfold::parse_args({"a"}));
  EXPECT_FALSE(gapfold::parse_args({"a", "b", "c"}));
  auto s = gapfold::parse_args({"a", "b"});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->input, "a");
  EXPECT_EQ(s->output, "b");
}

}  // namespace
