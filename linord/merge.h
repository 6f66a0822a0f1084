// LINORD's k-way merge of sorted spans of the work file: each span's head
// line sits in memory and a heap hands out the smallest. The third pass is
// one such merge over every segment, or two at once over the lower and
// the upper classes (see split.h); third_pass.h decides which.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/io.h"
#include "linord/arena.h"
#include "linord/lines.h"
#include "linord/outcome.h"
#include "linord/passes.h"
#include "linord/progress.h"
#include "linord/workfiles.h"

#include <fcntl.h>
#include <unistd.h>

namespace linord {

// One segment of "LINORD.TMP" read through its own slice of a shared
// buffer, so the merge holds every segment's head line in memory.
class SegmentReader {
 public:
  /// With `give_back`, the pages of the span already read are given back
  /// to the file system as the merge goes (see give_back()).
  SegmentReader(int fd, std::uint64_t start, std::uint64_t end, char* buf, std::size_t size,
                bool give_back)
      : fd_(fd),
        pos_(start),
        end_(end),
        buf_(buf),
        size_(size),
        given_back_((start + kPage - 1) & ~std::uint64_t{kPage - 1}),
        give_back_(give_back) {}

  /// Moves to the next line; false at the end of the segment or on a read
  /// failure (error() then holds the errno).
  bool advance() {
    for (;;) {
      const char* nl = static_cast<const char*>(std::memchr(buf_ + begin_, '\n', len_));
      if (nl) {
        std::size_t n = static_cast<std::size_t>(nl - (buf_ + begin_));
        head_ = std::string_view(buf_ + begin_, n);
        // Text mode drops the CR of each CR LF line end, and only that one.
        if (!head_.empty() && head_.back() == '\r') head_.remove_suffix(1);
        begin_ += n + 1;
        len_ -= n + 1;
        return true;
      }
      if (pos_ >= end_) {
        if (len_ == 0) return false;
        head_ = std::string_view(buf_ + begin_, len_);  // a last line without line end
        begin_ += len_;
        len_ = 0;
        return true;
      }
      if (!fill()) return false;
    }
  }
  std::string_view head() const { return head_; }
  int error() const { return error_; }

 private:
  bool fill() {
    std::memmove(buf_, buf_ + begin_, len_);
    begin_ = 0;
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size_ - len_, end_ - pos_));
    const long got = cli::pread_some(fd_, buf_ + len_, want, pos_, &error_);
    if (got <= 0) {
      if (got == 0) error_ = EIO;  // the file is shorter than its segments say
      return false;
    }
    pos_ += static_cast<std::uint64_t>(got);
    len_ += static_cast<std::size_t>(got);
    if (give_back_ && (pos_ - given_back_ >= kGiveBackStep || pos_ == end_)) give_back();
    return true;
  }

  // The work file is read once: what a merge has read is dead weight in
  // the page cache, which the system would otherwise write to the disk
  // once the dirty pages pile up, and wait for when the file is deleted.
  // Punching it out keeps the cache for the destination. Only whole pages
  // of this span go: a page shared with the next span is that reader's.
  // Where the file system cannot punch holes, the file stays as it is.
  void give_back() {
    const std::uint64_t upto = pos_ & ~std::uint64_t{kPage - 1};
    if (upto <= given_back_) return;
    if (::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                    static_cast<off_t>(given_back_), static_cast<off_t>(upto - given_back_)) != 0)
      give_back_ = false;
    given_back_ = upto;
  }

  static constexpr std::uint64_t kGiveBackStep = std::uint64_t{4} << 20;

  int fd_;
  std::uint64_t pos_, end_;
  char* buf_;
  std::size_t size_;
  std::size_t begin_ = 0, len_ = 0;
  std::string_view head_;
  int error_ = 0;
  std::uint64_t given_back_;
  bool give_back_;
};

// Two merges may run at once, each changing its arrays at every line; a
// cache line holding a piece of both would bounce between the CPUs at
// every step. So each array of a merge starts and ends on cache lines of
// its own.

template <class T>
struct LineAligned {
  using value_type = T;
  LineAligned() = default;
  template <class U>
  LineAligned(const LineAligned<U>&) {}
  T* allocate(std::size_t n) {
    const std::size_t bytes = (n * sizeof(T) + kCacheLine - 1) / kCacheLine * kCacheLine;
    return static_cast<T*>(::operator new (bytes, std::align_val_t{kCacheLine}));
  }
  void deallocate(T* p, std::size_t) { ::operator delete (p, std::align_val_t{kCacheLine}); }
  template <class U>
  bool operator==(const LineAligned<U>&) const {
    return true;
  }
};
template <class T>
using LineVector = std::vector<T, LineAligned<T>>;

// A min-heap of segment numbers by head line; among identical heads the
// earlier segment goes first.
class SegmentHeap {
 public:
  SegmentHeap(const Order& order, LineVector<SegmentReader>& segments,
              LineVector<std::uint64_t>& prefixes)
      : order_(order), segments_(segments), prefixes_(prefixes) {}

  void push(std::uint32_t s) {
    heap_.push_back(s);
    std::size_t i = heap_.size() - 1;
    while (i > 0 && less(heap_[i], heap_[(i - 1) / 2])) {
      std::swap(heap_[i], heap_[(i - 1) / 2]);
      i = (i - 1) / 2;
    }
  }
  void reserve(std::size_t n) { heap_.reserve(n); }
  bool empty() const { return heap_.empty(); }
  std::uint32_t top() const { return heap_[0]; }
  void pop() {
    heap_[0] = heap_.back();
    heap_.pop_back();
    sift_down();
  }
  /// The top segment's head changed.
  void sift_down() {
    std::size_t i = 0, n = heap_.size();
    for (;;) {
      std::size_t least = i, l = 2 * i + 1, r = l + 1;
      if (l < n && less(heap_[l], heap_[least])) least = l;
      if (r < n && less(heap_[r], heap_[least])) least = r;
      if (least == i) return;
      std::swap(heap_[i], heap_[least]);
      i = least;
    }
  }

 private:
  bool less(std::uint32_t a, std::uint32_t b) const {
    int c =
        order_.compare_keyed(prefixes_[a], segments_[a].head(), prefixes_[b], segments_[b].head());
    return c < 0 || (c == 0 && a < b);
  }
  const Order& order_;
  LineVector<SegmentReader>& segments_;
  LineVector<std::uint64_t>& prefixes_;
  LineVector<std::uint32_t> heap_;
};

inline constexpr std::size_t kMinSegmentBuffer = 512;  // holds the longest line, 252 bytes, twice
inline constexpr std::size_t kMaxSegmentBuffer = std::size_t{1} << 20;

// Bytes [begin, end) of the work file: a whole segment, or the part of
// one that holds some of its classes.
struct Span {
  std::uint64_t begin, end;
};

/// How the third pass ended, as the run reports it.
struct MergeOutcome {
  Outcome outcome;
  std::uint64_t taken = 0;    // lines taken from the segments
  std::uint64_t written = 0;  // lines written to the destination
};

// How one merge ended, without a string, so that a merge on a thread of
// its own never asks for memory: a read failure concerns the work file, a
// write failure the merge's output.
struct MergeEnd {
  Failure failure = Failure::kNone;
  int error = 0;
  std::uint64_t taken = 0;    // lines taken from the segments
  std::uint64_t written = 0;  // lines written to the output
};

// What the two merges of a split third pass tell each other: the counts
// of the one that shows no progress line, and that one of them failed.
struct alignas(kCacheLine) Shared {
  std::atomic<std::uint64_t> taken{0}, written{0}, bytes{0};
  std::atomic<bool> stop{false};

  void publish(std::uint64_t lines_taken, std::uint64_t lines_written,
               std::uint64_t bytes_written) {
    taken.store(lines_taken, std::memory_order_relaxed);
    written.store(lines_written, std::memory_order_relaxed);
    bytes.store(bytes_written, std::memory_order_relaxed);
  }
};

// Pass 3 over open segments: each segment's head line sits in memory, and
// a heap hands out the smallest one.
class alignas(kCacheLine) SegmentMerge {
 public:
  SegmentMerge(const PassSettings& settings, LineOutput& out)
      : settings_(settings), out_(out), heap_(settings.order, segments_, prefixes_) {}

  /// Gives every span a buffer, together about `budget` bytes; false when
  /// even the smallest buffers cannot be had.
  bool allocate(int fd, const std::vector<Span>& spans, std::uint64_t budget);
  /// Merges every line into the output. With `progress` it shows the
  /// progress lines, counting in what `shared` holds of the other merge;
  /// without, it leaves its own counts there. It stops early once `shared`
  /// says the other merge failed, and says so there when it fails.
  MergeEnd merge(Progress* progress, std::uint64_t lines_in_tmp, Shared& shared);
  std::uint64_t bytes() const { return out_.position(); }
  /// Hands the output's last buffered bytes to the file; a failure there
  /// ends a merge that went well as a write failure.
  void finish(MergeEnd& end, Shared& shared) {
    if (end.failure != Failure::kNone || out_.flush()) return;
    end.failure = Failure::kWrite;
    end.error = out_.error();
    shared.stop.store(true, std::memory_order_relaxed);
  }
  /// The ending as a run reports it.
  MergeOutcome result(const MergeEnd& end) const;

 private:
  // Moves segment `s` to its next line; false on a read failure.
  bool advance(std::uint32_t s, bool* has_line) {
    *has_line = segments_[s].advance();
    if (*has_line) prefixes_[s] = settings_.order.key_prefix(segments_[s].head());
    return *has_line || segments_[s].error() == 0;
  }
  bool write(std::string_view line);
  MergeEnd run(Progress* progress, std::uint64_t lines_in_tmp, Shared& shared);

  const PassSettings& settings_;
  LineOutput& out_;
  LineVector<char> buffer_;
  LineVector<SegmentReader> segments_;
  LineVector<std::uint64_t> prefixes_;
  SegmentHeap heap_;
  std::string last_;
  bool wrote_any_ = false;
  std::uint64_t written_ = 0;
};

}  // namespace linord
