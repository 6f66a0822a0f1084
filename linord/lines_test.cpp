#include "linord/lines.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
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

// Lines handed over many at a time reach the file at the very points
// where writing them one by one does: after every batch, both files have
// received the same bytes. (Console text shown between batches therefore
// lands between the same bytes of an output that is the console.) Lines
// of every length, empty and full ones too, put the buffer's end
// anywhere: inside a text, between a text and its CR LF, inside the CR LF.
TEST(LineOutput, WholeLinesReachTheFileWhereSingleLinesDo) {
  testkit::ScratchDir dir;
  std::mt19937 rnd(7);
  const int one_fd = ::open(dir.file("one").c_str(), O_WRONLY | O_CREAT, 0600);
  const int many_fd = ::open(dir.file("many").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_TRUE(one_fd >= 0 && many_fd >= 0);
  auto size_of = [](int fd) {
    struct stat st;
    EXPECT_EQ(::fstat(fd, &st), 0);
    return st.st_size;
  };
  {
    LineOutput one(one_fd, "one"), many(many_fd, "many");
    for (int batch = 0; batch < 3000; ++batch) {
      std::string lines;
      for (int n = static_cast<int>(rnd() % 40); n > 0; --n) {
        const std::size_t len = rnd() % 4 == 0 ? rnd() % 3 : rnd() % 251;
        std::string text(len, static_cast<char>('a' + batch % 26));
        if (len != 0 && rnd() % 5 == 0) text.back() = '\r';
        ASSERT_TRUE(one.write_line(text));
        lines += text + "\r\n";
      }
      ASSERT_TRUE(many.write_lines(lines));
      ASSERT_EQ(size_of(one_fd), size_of(many_fd)) << "batch " << batch;
      ASSERT_EQ(one.position(), many.position());
    }
    ASSERT_GT(size_of(one_fd), 3 << 18);
    ASSERT_TRUE(one.flush() && many.flush());
  }
  ::close(one_fd);
  ::close(many_fd);
  EXPECT_TRUE(dir.read("one") == dir.read("many"));
}

}  // namespace
}  // namespace linord
