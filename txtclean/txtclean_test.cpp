#include "txtclean/txtclean.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <limits>

#include "cli/console.h"
#include "cli/file.h"
#include "testkit/testkit.h"

namespace {

using namespace std::string_literals;

struct Cleaned {
  std::string out;
  txtclean::LineStats stats;
};

// Cleans `in` fed in blocks of `block` bytes.
Cleaned clean(std::string_view in, std::size_t block) {
  txtclean::Cleaner cleaner;
  Cleaned c;
  std::vector<char> out(txtclean::Cleaner::output_room(block));
  for (std::size_t at = 0; at < in.size(); at += block) {
    std::string_view piece = in.substr(at, block);
    c.out.append(out.data(), cleaner.clean(piece.data(), piece.size(), out.data()));
  }
  c.out.append(out.data(), cleaner.finish(out.data()));
  c.stats = cleaner.stats();
  return c;
}

TEST(Txtclean, CleansByteSequencesAcrossBlockEdges) {
  struct Case {
    std::string in, out;
    std::uint64_t lines, longest;
  };
  const std::string text8 = "abcdefgh", text20 = "0123456789abcdefghij";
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
      // Whole words of text, of control bytes and of line feeds, with
      // lines that grow across several blocks.
      {text20 + "\0"s + text8, text20 + "\r\n" + text8 + "\r\n", 2, 20},
      {std::string(17, '\0') + text8 + std::string(16, '\0'), text8 + "\r\n\r\n", 2, 8},
      {text8 + std::string(8, '\0') + "\n" + text8, text8 + "\r\n" + text8 + "\r\n", 2, 8},
      {text8 + std::string(16, '\n'), text8 + "\r\n" + testkit::crlf(std::string(16, '\n')), 17, 8},
      {text8 + "\0\0\0\0\0\0\0\t"s + text8, text8 + "\r\n\t" + text8 + "\r\n", 2, 9},
      {std::string(9, '\t') + "\x1f", std::string(9, '\t') + "\r\n\r\n", 2, 9},
  };
  // 1, 2 and 3 put every pair across an edge; 7, 8 and 9 put the words
  // that are copied or skipped whole across one.
  for (std::size_t block : {1u, 2u, 3u, 7u, 8u, 9u, 4096u}) {
    for (const Case& c : cases) {
      Cleaned got = clean(c.in, block);
      EXPECT_EQ(got.out, c.out) << testing::PrintToString(c.in) << " block " << block;
      EXPECT_EQ(got.stats.lines, c.lines) << testing::PrintToString(c.in) << " block " << block;
      EXPECT_EQ(got.stats.longest, c.longest) << testing::PrintToString(c.in) << " block " << block;
    }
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

TEST(Txtclean, AverageLineIsExactAtAnySize) {
  struct Case {
    std::uint64_t size, lines;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> want;
  };
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  const Case cases[] = {
      {6, 2, {{3, 0}}},
      {5, 2, {{2, 50}}},
      {200, 3, {{66, 66}}},  // hundredths are cut, not rounded
      {16777215, 7, {{2396745, 0}}},
      {16777216, 255, {{65793, 0}}},  // few long lines still have an average
      {16777216, 256, {{65536, 0}}},
      {18000600, 300, {{60002, 0}}},  // 300 lines of 60,000 bytes and CR LF
      {5000000000ull, 255, {{19607843, 13}}},
      {max, 7, {{2635249153387078802ull, 14}}},  // no product overflows
      {0, 0, std::nullopt},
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

// A console that writes into a file of the scratch folder.
struct FileConsole {
  cli::File file;
  cli::Console console;
  explicit FileConsole(const std::string& path)
      : file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)),
        console(file.fd(), true) {}
};

// In place, with blocks so small that the input is read long after the
// output began: the result replaces the input whole, and nothing else is
// left in the folder.
TEST(Txtclean, RunCleansInPlaceThroughANewFile) {
  testkit::ScratchDir dir;
  dir.write("x.asc", "\x01hello\x02\x03world\n"s);
  ::chmod(dir.file("x.asc").c_str(), 0640);
  for (std::size_t block : {1u, 5u, 4096u}) {
    dir.write("x.asc", "\x01hello\x02\x03world\n"s);
    txtclean::Outcome r;
    {
      FileConsole console(dir.file("console"));
      r = txtclean::run({dir.file("x.asc"), dir.file("x.asc")}, console.console, block);
    }
    EXPECT_EQ(r.failure, txtclean::Failure::kNone);
    EXPECT_EQ(dir.read("x.asc"), "hello\r\nworld\r\n\r\n") << block;
    EXPECT_EQ(dir.read("console"),
              "    Input size: 14\r\n   Output size: 16\r\n  Lines number: 3\r\n"
              "  Longest line: 5\r\n  Average line: 5.33\r\n");
    EXPECT_EQ(testkit::names_in(dir.path()), (std::vector<std::string>{"console", "x.asc"}));
    struct stat st;
    ASSERT_EQ(::stat(dir.file("x.asc").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
}

TEST(Txtclean, RunReportsMissingMemory) {
#ifdef TREVIK_SANITIZED
  GTEST_SKIP() << "the sanitizers need more address space than the limit allows";
#endif
  testkit::ScratchDir dir;
  dir.write("in", "A\nB");
  dir.write("out", "keep");
  // In a child whose address space cannot grow by a gigabyte, the buffers
  // for gigabyte blocks cannot be had.
  EXPECT_EXIT(
      {
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        unsigned long pages = 0;
        if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) std::_Exit(2);
        limit.rlim_cur = pages * ::sysconf(_SC_PAGESIZE) + (256u << 20);
        ::setrlimit(RLIMIT_AS, &limit);
        cli::Console console(::open("/dev/null", O_WRONLY), true);
        txtclean::Outcome r = txtclean::run({dir.file("in"), dir.file("out")}, console, 1u << 30);
        std::_Exit(r.failure == txtclean::Failure::kNoMemory && r.asked == (3ull << 30) + 16 ? 0
                                                                                             : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(dir.read("out"), "keep");
}

}  // namespace
