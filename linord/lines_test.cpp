#include "linord/lines.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "testkit/testkit.h"

using namespace std::string_literals;

namespace linord {
namespace {

struct Pieces {
  std::vector<std::string> pieces;
  bool long_line = false;
  std::uint64_t position = 0;
};

Pieces read_pieces(const testkit::ScratchDir& dir, const std::string& bytes, std::size_t block) {
  dir.write("src", bytes);
  int fd = ::open(dir.file("src").c_str(), O_RDONLY);
  Pieces got;
  {
    LineSource source(fd, block);
    std::string_view piece;
    while (source.next(&piece)) got.pieces.emplace_back(piece);
    EXPECT_TRUE(source.exhausted());
    EXPECT_EQ(source.error(), 0);
    got.long_line = source.saw_long_line();
    got.position = source.raw_position();
  }
  // The reading pass only counts the pieces, and must count the same.
  ::lseek(fd, 0, SEEK_SET);
  LineSource counting(fd, block);
  EXPECT_EQ(counting.count_pieces(), got.pieces.size()) << testing::PrintToString(bytes);
  EXPECT_TRUE(counting.exhausted());
  EXPECT_EQ(counting.saw_long_line(), got.long_line) << testing::PrintToString(bytes);
  EXPECT_EQ(counting.raw_position(), got.position) << testing::PrintToString(bytes);
  ::close(fd);
  return got;
}

TEST(LineSource, CutsPiecesAndFollowsTextRules) {
  const std::string a250(250, 'a'), b250(250, 'b'), c100(100, 'c');
  struct Case {
    std::string in;
    std::vector<std::string> want;
    bool long_line;
    std::uint64_t position;
  };
  const Case cases[] = {
      {"b\r\na\n", {"b", "a"}, false, 5},
      {"x\n\ny", {"x", "", "y"}, false, 4},  // empty line; last line without line end
      {"a\rb\r\r\n", {"a\rb\r"}, false, 6},  // only the CR before LF goes
      {"ab\x1a"
       "cd\n",
       {"ab"},
       false,
       2},
      {"\x1a"
       "abcd",
       {},
       false,
       0},
      {"ab\0cd\nef\n"s, {"ab", "ef"}, false, 9},  // a zero ends the piece's text
      {a250 + "\n", {a250}, false, 251},
      {a250, {a250}, false, 250},
      {a250 + b250 + c100 + "\n", {a250, b250, c100}, true, 601},
      {a250 + b250, {a250, b250}, true, 500},
      {a250 + "b\0b"s + b250, {a250, "b", "bbb"}, true, 503},  // a zero in a later piece
      {"", {}, false, 0},
      {"\n\n", {"", ""}, false, 2},
      {a250 + "\r\n" + "b", {a250, "b"}, false, 253},
      {a250 + "b", {a250, "b"}, true, 251},
  };
  testkit::ScratchDir dir;
  for (std::size_t block : {1u, 2u, 7u, 4096u})  // small blocks put pieces across block edges
    for (const Case& c : cases) {
      Pieces got = read_pieces(dir, c.in, block);
      EXPECT_EQ(got.pieces, c.want) << testing::PrintToString(c.in) << " block " << block;
      EXPECT_EQ(got.long_line, c.long_line) << testing::PrintToString(c.in);
      EXPECT_EQ(got.position, c.position) << testing::PrintToString(c.in) << " block " << block;
    }
}

// Line lengths around the piece limit at every distance from a 64-byte
// boundary, so the counting that looks at 64 bytes at a time meets line
// ends in each position of its words and long lines at each block edge.
TEST(LineSource, CountsWhatItCutsOnLongMixedInput) {
  // Every 97th line is 240 + up to `spread` - 1 bytes long.
  auto make = [](std::size_t spread) {
    std::string in;
    unsigned x = 1;
    for (int i = 0; i < 3000; ++i) {
      x = x * 1103515245 + 12345;
      const std::size_t len = i % 97 == 0 ? 240 + x % spread : (x >> 8) % 70;
      in.append(len, static_cast<char>('a' + i % 26));
      in += (x >> 20) % 5 == 0 ? "\r\n" : "\n";
    }
    return in;
  };
  testkit::ScratchDir dir;
  const std::string with_long = make(30) + std::string(251, 'z');  // ends long, without LF
  const std::string all_short = make(11);
  for (std::size_t block : {63u, 64u, 200u, 4096u, 65536u}) {
    Pieces got = read_pieces(dir, with_long, block);
    EXPECT_TRUE(got.long_line);
    EXPECT_EQ(got.position, with_long.size());
    EXPECT_FALSE(read_pieces(dir, all_short, block).long_line);
  }
}

}  // namespace
}  // namespace linord
