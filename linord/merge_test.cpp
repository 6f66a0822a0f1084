#include "linord/merge.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "linord/test_console.h"
#include "testkit/testkit.h"

namespace linord {
namespace {

struct Merged {
  MergeEnd end;
  std::string out;
};

// Merges the spans of `work` (a work file's bytes) into a fresh file.
Merged merge_spans(const std::string& work, const std::vector<Span>& spans, bool delete_same,
                   std::uint64_t budget) {
  testkit::ScratchDir dir;
  dir.write("LINORD.TMP", work);
  dir.write("out", "");
  const int tmp_fd = ::open(dir.file("LINORD.TMP").c_str(), O_RDONLY);
  const int out_fd = ::open(dir.file("out").c_str(), O_WRONLY);
  const Order order(0, false, false, false);
  const PassSettings settings{order, delete_same, budget, kChunkMark, 0, "src"};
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

}  // namespace
}  // namespace linord
