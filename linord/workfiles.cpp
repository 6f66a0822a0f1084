#include "linord/workfiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace linord {

std::string WorkFiles::path(std::string_view name) const {
  if (dir_.empty()) return std::string(name);
  return dir_ + "/" + std::string(name);
}

WorkFiles::OpenResult WorkFiles::lock(int* err) {
  const std::string tmp_path = path(kTmpName);
  // The file is emptied only once the lock is ours: truncating first would
  // wipe the segments of a run in progress. A run that ends deletes the
  // file it locked, so after locking the name must still lead to it.
  for (int attempt = 0;; ++attempt) {
    created_ = ::access(tmp_path.c_str(), F_OK) != 0;
    cli::File tmp = cli::File::open_write_keep(tmp_path, err);
    if (!tmp.is_open()) return OpenResult::kTmpFailed;
    if (::flock(tmp.fd(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return OpenResult::kBusy;
    struct stat by_fd, by_name;
    bool current = ::fstat(tmp.fd(), &by_fd) == 0 && ::stat(tmp_path.c_str(), &by_name) == 0 &&
                   by_fd.st_dev == by_name.st_dev && by_fd.st_ino == by_name.st_ino;
    if (!current && attempt < 8) continue;
    lock_ = cli::File(::dup(tmp.fd()));
    tmp_ = std::move(tmp);
    return OpenResult::kOk;
  }
}

WorkFiles::OpenResult WorkFiles::create(int* err) {
  if (::ftruncate(tmp_.fd(), 0) != 0) {
    *err = errno;
    return OpenResult::kTmpFailed;
  }
  made_ = true;
  sek_ = cli::File::open_write(path(kSekName), err);
  return sek_.is_open() ? OpenResult::kOk : OpenResult::kSekFailed;
}

int WorkFiles::append_segment_end(std::uint64_t end) {
  const auto v = static_cast<std::uint32_t>(end);
  const char record[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                          static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  return cli::write_all(sek_.fd(), record, sizeof record);
}

void WorkFiles::remove() {
  if (!lock_.is_open()) return;  // never locked, or already gone
  tmp_.close();
  sek_.close();
  if (!keep_) {
    if (made_) ::unlink(path(kSekName).c_str());
    if (made_ || created_) ::unlink(path(kTmpName).c_str());
  }
  lock_.close();
}

std::vector<std::uint64_t> unwrap_segment_ends(const std::vector<std::uint32_t>& stored) {
  std::vector<std::uint64_t> ends;
  ends.reserve(stored.size());
  std::uint64_t previous = 0;
  for (std::uint32_t low : stored) {
    std::uint64_t end = (previous & ~std::uint64_t{0xFFFFFFFF}) | low;
    if (end < previous) end += std::uint64_t{1} << 32;
    ends.push_back(end);
    previous = end;
  }
  return ends;
}

namespace {

// One segment of "LINORD.TMP" read through its own slice of a shared
// buffer, so the merge holds every segment's head line in memory.
class SegmentReader {
 public:
  SegmentReader(int fd, std::uint64_t start, std::uint64_t end, char* buf, std::size_t size)
      : fd_(fd), pos_(start), end_(end), buf_(buf), size_(size) {}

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
    ssize_t got;
    do {
      got = ::pread(fd_, buf_ + len_, want, static_cast<off_t>(pos_));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      error_ = got < 0 ? errno : EIO;  // the file is shorter than its segments say
      return false;
    }
    pos_ += static_cast<std::uint64_t>(got);
    len_ += static_cast<std::size_t>(got);
    return true;
  }

  int fd_;
  std::uint64_t pos_, end_;
  char* buf_;
  std::size_t size_;
  std::size_t begin_ = 0, len_ = 0;
  std::string_view head_;
  int error_ = 0;
};

// Reads the whole of "LINORD.SEK".
Outcome read_segment_ends(const WorkFiles& work, std::vector<std::uint64_t>* ends) {
  int err = 0;
  cli::File sek = cli::File::open_read(work.path(kSekName), &err);
  if (!sek.is_open()) return {Failure::kOpen, kSekName, err};
  std::int64_t size = cli::file_size(sek.fd(), &err);
  std::vector<std::uint32_t> stored;
  try {
    stored.resize(size > 0 ? static_cast<std::size_t>(size) / 4 : 0);
    ends->reserve(stored.size());
  } catch (const std::bad_alloc&) {
    return {Failure::kMemory, {}, 0};
  }
  std::size_t bytes = stored.size() * 4;
  long got = bytes ? cli::read_full(sek.fd(), reinterpret_cast<char*>(stored.data()), bytes, &err) : 0;
  if (size < 0 || got != static_cast<long>(bytes)) return {Failure::kSekRead, {}, err};
  for (std::uint32_t& v : stored) {  // stored little-endian, whatever the machine
    const auto* b = reinterpret_cast<const unsigned char*>(&v);
    v = b[0] | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
  }
  *ends = unwrap_segment_ends(stored);
  return {};
}

// A min-heap of segment numbers by head line; among identical heads the
// earlier segment goes first.
class SegmentHeap {
 public:
  SegmentHeap(const Order& order, std::vector<SegmentReader>& segments,
              std::vector<std::uint64_t>& prefixes)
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
    int c = order_.compare_keyed(prefixes_[a], segments_[a].head(), prefixes_[b], segments_[b].head());
    return c < 0 || (c == 0 && a < b);
  }
  const Order& order_;
  std::vector<SegmentReader>& segments_;
  std::vector<std::uint64_t>& prefixes_;
  std::vector<std::uint32_t> heap_;
};

constexpr std::size_t kMinSegmentBuffer = 512;  // holds the longest line, 252 bytes, twice
constexpr std::size_t kMaxSegmentBuffer = std::size_t{1} << 20;

}  // namespace

namespace {

// Pass 3 over open segments: each segment's head line sits in memory, and
// a heap hands out the smallest one.
class SegmentMerge {
 public:
  SegmentMerge(const PassSettings& settings, RunState& state, LineOutput& dest)
      : settings_(settings), state_(state), dest_(dest), heap_(settings.order, segments_, prefixes_) {}

  /// Gives every segment a buffer; false when even the smallest buffers
  /// cannot be had.
  bool allocate(int fd, const std::vector<std::uint64_t>& ends);
  /// Merges every segment into the destination, with the progress lines.
  MergeResult merge(std::uint64_t lines_in_tmp);

 private:
  // Moves segment `s` to its next line; false on a read failure.
  bool advance(std::uint32_t s, bool* has_line) {
    *has_line = segments_[s].advance();
    if (*has_line) prefixes_[s] = settings_.order.key_prefix(segments_[s].head());
    return *has_line || segments_[s].error() == 0;
  }
  bool write(std::string_view line);

  const PassSettings& settings_;
  RunState& state_;
  LineOutput& dest_;
  std::vector<char> buffer_;
  std::vector<SegmentReader> segments_;
  std::vector<std::uint64_t> prefixes_;
  SegmentHeap heap_;
  std::string last_;
  bool wrote_any_ = false;
  std::uint64_t written_ = 0;
};

bool SegmentMerge::allocate(int fd, const std::vector<std::uint64_t>& ends) {
  // Together the buffers keep within the memory budget unless the
  // segments are very many.
  const std::size_t count = std::max<std::size_t>(ends.size(), 1);
  std::size_t slice = static_cast<std::size_t>(std::clamp<std::uint64_t>(
      settings_.memory_budget / count, kMinSegmentBuffer, kMaxSegmentBuffer));
  for (;;) {
    try {
      buffer_.resize(slice * ends.size());
      segments_.reserve(ends.size());
      prefixes_.resize(ends.size());
      heap_.reserve(ends.size());
      last_.reserve(kMaxPiece + 1);
      break;
    } catch (const std::bad_alloc&) {
      if (slice == kMinSegmentBuffer) return false;
      slice = std::max(slice / 2, kMinSegmentBuffer);
    }
  }
  std::uint64_t start = 0;
  for (std::size_t s = 0; s < ends.size(); ++s) {
    const std::uint64_t end = std::max(start, ends[s]);
    segments_.emplace_back(fd, start, end, buffer_.data() + s * slice, slice);
    start = end;
  }
  return true;
}

bool SegmentMerge::write(std::string_view line) {
  if (settings_.delete_same && wrote_any_ && line == last_) return true;
  if (settings_.delete_same) last_.assign(line);
  wrote_any_ = true;
  ++written_;
  return dest_.write_line(line);
}

MergeResult SegmentMerge::merge(std::uint64_t lines_in_tmp) {
  MergeResult result;
  auto read_failure = [&](std::uint32_t s) {
    result.outcome = {Failure::kRead, kTmpName, segments_[s].error()};
    return result;
  };
  state_.progress.show(3, 0, 1, 0, 0);
  bool has_line = false;
  for (std::uint32_t s = 0; s < segments_.size(); ++s) {
    if (!advance(s, &has_line)) return read_failure(s);
    if (has_line) heap_.push(s);
  }
  std::uint64_t& taken = result.taken;
  while (!heap_.empty()) {
    const std::uint32_t s = heap_.top();
    if (!write(segments_[s].head())) {
      result.outcome = {Failure::kWrite, dest_.name(), dest_.error()};
      return result;
    }
    ++taken;
    if (!advance(s, &has_line)) return read_failure(s);
    if (has_line) heap_.sift_down();
    else heap_.pop();
    if ((taken & 0xFFF) == 0 && state_.progress.due())
      state_.progress.show(3, taken, lines_in_tmp, written_, dest_.position());
  }
  result.written = written_;
  return result;
}

}  // namespace

MergeResult merge_segments(const PassSettings& settings, RunState& state, const WorkFiles& work,
                           LineOutput& dest) {
  // The lines pass 2 wrote are the lines in the work file: the 100 % mark.
  const std::uint64_t lines_in_tmp = state.counters.written;
  MergeResult result;
  std::vector<std::uint64_t> ends;
  result.outcome = read_segment_ends(work, &ends);
  if (result.outcome.failed()) return result;
  int err = 0;
  cli::File tmp = cli::File::open_read(work.path(kTmpName), &err);
  if (!tmp.is_open()) {
    result.outcome = {Failure::kOpen, kTmpName, err};
    return result;
  }
  SegmentMerge merge(settings, state, dest);
  if (!merge.allocate(tmp.fd(), ends)) {
    result.outcome = {Failure::kMemory, {}, 0};
    return result;
  }
  return merge.merge(lines_in_tmp);
}

}  // namespace linord
