#include "linord/merge.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "linord/test_console.h"
#include "testkit/testkit.h"

namespace linord {
namespace {

struct Merged {
  MergeEnd end;
  std::string out;
  struct stat work {};  // the work file after the merge
};

// Merges the spans of `work` (a work file's bytes) into a fresh file; with
// `give_back` the merge gives back the work file's pages it has read.
Merged merge_spans(const std::string& work, const std::vector<Span>& spans, bool delete_same,
                   std::uint64_t budget, bool give_back = false) {
  testkit::ScratchDir dir;
  dir.write("LINORD.TMP", work);
  dir.write("out", "");
  const int tmp_fd = ::open(dir.file("LINORD.TMP").c_str(), O_RDWR);
  const int out_fd = ::open(dir.file("out").c_str(), O_WRONLY);
  const Order order(0, false, false, false);
  PassSettings settings{order, delete_same, budget, kChunkMark, 0, "src"};
  settings.give_back_work_file = give_back;
  Merged got;
  {
    LineOutput out(out_fd, "out");
    SegmentMerge merge(settings, out);
    EXPECT_TRUE(merge.allocate(tmp_fd, spans, budget));
    Recorder console;
    Progress progress(console, [] { return std::uint64_t{0}; });
    Shared shared;
    got.end = merge.merge(&progress, 1, shared);
    merge.finish(got.end, shared);
  }
  ::fstat(tmp_fd, &got.work);
  ::close(tmp_fd);
  ::close(out_fd);
  got.out = dir.read("out");
  return got;
}

TEST(SegmentMerge, MergesSortedSpansIntoOneOrder) {
  // Three segments and an empty one; a line ending in CR keeps its CR.
  const std::string work =
      "a\r\nc\r\ne\r\n"
      "b\r\nc\r\nx\r\r\n"
      "d\r\n";
  const std::vector<Span> spans = {{0, 9}, {9, 19}, {19, 19}, {19, 22}};
  struct Case {
    bool delete_same;
    std::string want;
    std::uint64_t written;
  };
  const Case cases[] = {
      {false, "a\r\nb\r\nc\r\nc\r\nd\r\ne\r\nx\r\r\n", 7},
      {true, "a\r\nb\r\nc\r\nd\r\ne\r\nx\r\r\n", 6},  // the copy from the other segment goes
  };
  for (const Case& c : cases) {
    Merged got = merge_spans(work, spans, c.delete_same, 1 << 20);
    EXPECT_EQ(got.end.failure, Failure::kNone);
    EXPECT_EQ(got.out, c.want) << "/D " << c.delete_same;
    EXPECT_EQ(got.end.taken, 7u);
    EXPECT_EQ(got.end.written, c.written);
  }
}

// With the smallest buffers every segment is read again and again, the
// longest lines across the edge of one read and the next.
TEST(SegmentMerge, LongLinesThroughSmallBuffers) {
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) {
    std::string line(250, static_cast<char>('a' + i % 26));
    line.back() = static_cast<char>('0' + i / 26);
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string first, second, want;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    (i % 2 ? second : first) += lines[i] + "\r\n";
    want += lines[i] + "\r\n";
  }
  const std::uint64_t split = first.size();
  Merged got = merge_spans(first + second, {{0, split}, {split, split + second.size()}}, false, 1);
  EXPECT_EQ(got.end.failure, Failure::kNone);
  EXPECT_TRUE(got.out == want);
}

// A work file shorter than its segment ends claim is a read failure of
// the work file, not a short result.
TEST(SegmentMerge, WorkFileShorterThanItsSegmentsFails) {
  Merged got = merge_spans("a\r\nc\r\n", {{0, 6}, {6, 12}}, false, 1 << 20);
  EXPECT_EQ(got.end.failure, Failure::kRead);
  EXPECT_EQ(got.end.error, EIO);
}

// Giving back what was read punches holes in the work file while other
// spans are still being read from it, some starting inside a page that
// an earlier span ends in. No span may lose a byte it has not read yet;
// and with a source that cannot be read again the work file stays whole.
TEST(SegmentMerge, GivesBackOnlyWhatItHasRead) {
  {
    testkit::ScratchDir probe;
    probe.write("f", std::string(1 << 16, 'x'));
    const int fd = ::open(probe.file("f").c_str(), O_RDWR);
    const bool holes = ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, 4096) == 0;
    ::close(fd);
    if (!holes) GTEST_SKIP() << "this file system cannot punch holes";
  }
  // Three segments of about 6 MB each, a line's number telling its
  // segment, lengths varied so that no segment ends on a page edge.
  constexpr int kLines = 450000;
  std::string segment[3], want;
  char line[80];
  for (int i = 0; i < kLines; ++i) {
    const int n = std::snprintf(line, sizeof line, "%08d%.*s\r\n", i, 8 + i % 47,
                                "-----------------------------------------------------");
    (segment[i % 3] += std::string_view(line, static_cast<std::size_t>(n)));
    want.append(line, static_cast<std::size_t>(n));
  }
  const std::uint64_t a = segment[0].size(), b = a + segment[1].size();
  const std::uint64_t size = b + segment[2].size();
  ASSERT_NE(a % 4096, 0u);
  ASSERT_NE(b % 4096, 0u);
  const std::vector<Span> spans = {{0, a}, {a, b}, {b, size}};
  const std::string work = segment[0] + segment[1] + segment[2];
  for (bool give_back : {true, false}) {
    Merged got = merge_spans(work, spans, false, 3 << 20, give_back);
    EXPECT_EQ(got.end.failure, Failure::kNone);
    EXPECT_TRUE(got.out == want) << "give back " << give_back;
    EXPECT_EQ(static_cast<std::uint64_t>(got.work.st_size), size);
    const std::uint64_t kept = static_cast<std::uint64_t>(got.work.st_blocks) * 512;
    if (give_back)
      EXPECT_LT(kept, size / 2);
    else
      EXPECT_GE(kept, size);
  }
}

}  // namespace
}  // namespace linord
