#include "cli/stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/file.h"
#include "cli/io.h"

namespace {

// An in-memory file holding `bytes`, positioned at its start.
cli::File memory_file(std::string_view bytes) {
  int fd = memfd_create("stream_test", 0);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(cli::write_all(fd, bytes.data(), bytes.size()), 0);
  lseek(fd, 0, SEEK_SET);
  return cli::File(fd);
}

std::string read_all(std::string_view bytes, cli::Mode mode, std::size_t block,
                     std::uint64_t* raw = nullptr) {
  cli::File f = memory_file(bytes);
  cli::Reader reader(f.fd(), mode, block);
  std::string got;
  for (int c; (c = reader.get()) >= 0;) got += static_cast<char>(c);
  if (raw) *raw = reader.raw_consumed();
  return got;
}

std::string written(std::string_view data, cli::Mode mode, std::size_t block) {
  cli::File f = memory_file("");
  {
    cli::Writer writer(f.fd(), mode, block);
    // Feed in uneven pieces so the translation meets every block edge.
    for (std::size_t i = 0; i < data.size(); i += 3) writer.write(data.substr(i, 3));
    EXPECT_TRUE(writer.flush());
  }
  lseek(f.fd(), 0, SEEK_SET);
  std::string back(1 << 12, '\0');
  long n = cli::read_some(f.fd(), back.data(), back.size(), nullptr);
  back.resize(static_cast<std::size_t>(n));
  return back;
}

TEST(TextReader, FoldsCrLfAndStopsAt1A) {
  struct Case {
    std::string_view in, want;
    std::uint64_t raw;  // bytes of the file behind the delivered text
  };
  const Case cases[] = {
      {"a\r\nb", "a\nb", 4},
      {"a\rb", "a\rb", 3},
      {"a\r\r\n", "a\r\n", 4},
      {"ab\x1a"
       "cd",
       "ab", 2},
      {"\x1a", "", 0},
      {"x\r", "x\r", 2},
      {"\r\n\r\n", "\n\n", 4},
      {"a\r\x1a\n", "a\r", 2},
      {"", "", 0},
      {std::string_view("a\0b\n", 4), std::string_view("a\0b\n", 4), 4},
  };
  for (std::size_t block : {1u, 2u, 3u, 4096u}) {  // 1 and 2 put every pair across an edge
    for (const Case& c : cases) {
      std::uint64_t raw = 0;
      EXPECT_EQ(read_all(c.in, cli::Mode::kText, block, &raw), c.want)
          << testing::PrintToString(c.in) << " block " << block;
      EXPECT_EQ(raw, c.raw) << testing::PrintToString(c.in) << " block " << block;
    }
  }
}

TEST(Reader, BinaryPassesEveryByte) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  all += "\r\n\x1a\r";
  for (std::size_t block : {1u, 7u, 65536u}) {
    std::uint64_t raw = 0;
    EXPECT_EQ(read_all(all, cli::Mode::kBinary, block, &raw), all) << block;
    EXPECT_EQ(raw, all.size());
  }
}

TEST(Reader, ReadAndPeekAgreeWithGet) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + "\r\n";
  cli::File f = memory_file(text);
  cli::Reader reader(f.fd(), cli::Mode::kText, 5);
  std::string got;
  char buf[7];
  for (long n; (n = reader.read(buf, sizeof buf)) > 0;)
    got.append(buf, static_cast<std::size_t>(n));
  std::string want;
  for (int i = 0; i < 1000; ++i) want += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(got, want);
  EXPECT_EQ(reader.raw_consumed(), text.size());
  EXPECT_EQ(reader.error(), 0);
}

// The raw count after every delivered byte, over blocks wide enough that
// the dropped CRs of one block span several 64-bit words of the record.
TEST(TextReader, RawCountIsExactAfterEveryByte) {
  std::string text;
  for (int i = 0; i < 600; ++i) text += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "x\r\n" : "yy\n\r";
  std::vector<std::uint64_t> want;  // raw bytes behind the first k delivered bytes
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) want.push_back(i + 1);
  for (std::size_t block : {63u, 64u, 65u, 200u, 4096u}) {
    cli::File f = memory_file(text);
    cli::Reader reader(f.fd(), cli::Mode::kText, block);
    for (std::size_t k = 0; reader.get() >= 0; ++k) {
      ASSERT_LT(k, want.size()) << "block " << block;
      ASSERT_EQ(reader.raw_consumed(), want[k]) << "byte " << k << " block " << block;
    }
    EXPECT_EQ(reader.raw_consumed(), text.size()) << "block " << block;
  }
}

TEST(Reader, ReportsReadErrors) {
  cli::File f(open("/proc/self/mem", O_RDONLY));  // reading offset 0 fails with EIO
  ASSERT_TRUE(f.is_open());
  cli::Reader reader(f.fd());
  EXPECT_EQ(reader.get(), -1);
  EXPECT_NE(reader.error(), 0);
}

TEST(TextWriter, EveryLfBecomesCrLf) {
  struct Case {
    std::string_view in, want;
  };
  const Case cases[] = {{"a\nb", "a\r\nb"}, {"\n\n", "\r\n\r\n"},
                        {"\r\n", "\r\r\n"}, {"\rx", "\rx"},
                        {"", ""},           {"abcdefgh\n", "abcdefgh\r\n"}};
  for (std::size_t block : {2u, 3u, 4096u})
    for (const Case& c : cases)
      EXPECT_EQ(written(c.in, cli::Mode::kText, block), c.want)
          << testing::PrintToString(c.in) << " block " << block;
  EXPECT_EQ(written("a\nb\r\n", cli::Mode::kBinary, 2), "a\nb\r\n");
}

TEST(Writer, KeepsTheFirstFailure) {
  cli::File full(open("/dev/full", O_WRONLY));
  ASSERT_TRUE(full.is_open());
  cli::Writer writer(full.fd(), cli::Mode::kBinary, 4);
  writer.write("ab");  // buffered: no failure can show yet
  writer.write("cdefgh");
  EXPECT_FALSE(writer.ok());
  EXPECT_EQ(writer.error(), ENOSPC);
  EXPECT_FALSE(writer.put('x'));
  EXPECT_FALSE(writer.flush());
}

// Two writers fill one file, the second from a fixed place on, through
// small buffers and a write larger than the buffer: the bytes land where
// each writer was told and the descriptor's own position follows only
// the plain writer.
TEST(Writer, PlacedWritesFillTheirOwnPart) {
  cli::File f = memory_file("");
  {
    cli::Writer first(f.fd(), cli::Mode::kBinary, 4);
    cli::Writer second(f.fd(), cli::Mode::kBinary, 4);
    second.place_at(5);
    EXPECT_TRUE(second.write("fgh"));
    EXPECT_TRUE(second.write("ijklmnop"));  // larger than the buffer
    EXPECT_TRUE(first.write("abc"));
    EXPECT_TRUE(first.write("de"));
    EXPECT_TRUE(second.flush());
    EXPECT_TRUE(first.flush());
  }
  EXPECT_EQ(lseek(f.fd(), 0, SEEK_CUR), 5);
  std::string back(32, '\0');
  EXPECT_EQ(pread(f.fd(), back.data(), back.size(), 0), 16);
  back.resize(16);
  EXPECT_EQ(back, "abcdefghijklmnop");

  cli::File full(open("/dev/full", O_WRONLY));
  cli::Writer placed(full.fd(), cli::Mode::kBinary, 4);
  placed.place_at(0);
  placed.write("abcdef");
  EXPECT_EQ(placed.error(), ENOSPC);
}

// Every length through each of the copy's size classes and past them,
// from and to odd places: the bytes arrive and nothing beyond them moves.
TEST(CopyBytes, CopiesExactlyTheGivenBytes) {
  std::string from(80, '\0');
  for (std::size_t i = 0; i < from.size(); ++i) from[i] = static_cast<char>('A' + i % 50);
  for (std::size_t n = 0; n <= 40; ++n) {
    std::string to(100, '.');
    cli::copy_bytes(to.data() + 3, from.data() + 1, n);
    EXPECT_EQ(to.substr(0, 3), "...") << n;
    EXPECT_EQ(to.substr(3, n), from.substr(1, n)) << n;
    EXPECT_EQ(to.substr(3 + n), std::string(97 - n, '.')) << n;
  }
}

TEST(NextPiece, SplitsAtLineEndsAndTheLimitAcrossBlocks) {
  struct Case {
    std::string_view in;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"ab\ncd\n", {"ab\n", "cd\n"}},
      {"abcdefg\nh", {"abcd", "efg\n", "h"}},  // limit 4: a long line comes in pieces
      {"abcd\n", {"abcd", "\n"}},
      {"\n\n", {"\n", "\n"}},
      {"", {}},
  };
  for (std::size_t block : {1u, 2u, 3u, 4096u}) {
    for (const Case& c : cases) {
      cli::File f = memory_file(c.in);
      cli::Reader reader(f.fd(), cli::Mode::kBinary, block);
      char spill[4];
      std::vector<std::string> got;
      for (std::string_view p; !(p = cli::next_piece(reader, 4, spill)).empty();)
        got.emplace_back(p);
      EXPECT_EQ(got, c.want) << testing::PrintToString(c.in) << " block " << block;
    }
  }
}

}  // namespace
