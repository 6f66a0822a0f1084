#include "linord/workfiles.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <new>
#include <optional>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/console.h"

namespace linord {

std::string WorkFiles::path(std::string_view name) const {
  if (dir_.empty()) return std::string(name);
  return dir_ + "/" + std::string(name);
}

namespace {

bool same_inode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What makes an existing file unfit to be a work file, or nullptr.
const char* unfit(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (!S_ISREG(st.st_mode)) return "a device or socket";
  if (st.st_nlink != 1) return "a file with other names";
  if (st.st_uid != ::geteuid()) return "another user's file";
  return nullptr;
}

// Opens or creates a work file for reading and writing without following
// a link and without waiting on a FIFO. `*refusal` says why an existing
// file cannot serve; `*created` whether this call made the file.
cli::File open_work_file(const std::string& path, const char** refusal, bool* created, int* err) {
  *refusal = nullptr;
  struct stat st;
  const bool existed = ::lstat(path.c_str(), &st) == 0;
  if (existed && (*refusal = unfit(st)) != nullptr) return cli::File();
  cli::show_console();
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // Something took the name between the look and the open.
    if (errno == ELOOP) *refusal = "a symbolic link";
    else if (errno == EISDIR) *refusal = "a folder";
    else *err = errno;
    return cli::File();
  }
  cli::File file(fd);
  if (::fstat(fd, &st) != 0) {
    *err = errno;
    return cli::File();
  }
  if ((*refusal = unfit(st)) != nullptr) return cli::File();
  // A work file left by an earlier run may have been readable by others;
  // the lines of this one are not.
  if ((st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0) {
    *err = errno;
    return cli::File();
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *created = !existed;
  return file;
}

// True while `name` still leads to the file open as `fd`.
bool still_names(const std::string& name, int fd) {
  struct stat by_fd, by_name;
  return fd >= 0 && ::fstat(fd, &by_fd) == 0 && ::lstat(name.c_str(), &by_name) == 0 &&
         same_inode(by_fd, by_name);
}

}  // namespace

WorkFiles::OpenResult WorkFiles::lock(int* err) {
  const std::string tmp_path = path(kTmpName);
  // The file is emptied only once the lock is ours: truncating first would
  // wipe the segments of a run in progress. A run that ends deletes the
  // file it locked, so after locking the name must still lead to it.
  cli::remove_on_interrupt_install();
  for (int attempt = 0;; ++attempt) {
    bool created = false;
    cli::File tmp = open_work_file(tmp_path, &refusal_, &created, err);
    if (refusal_ != nullptr) return OpenResult::kTmpRefused;
    if (!tmp.is_open()) return OpenResult::kTmpFailed;
    if (::flock(tmp.fd(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      if (created && still_names(tmp_path, tmp.fd())) ::unlink(tmp_path.c_str());
      return OpenResult::kBusy;
    }
    if (!still_names(tmp_path, tmp.fd()) && attempt < 8) continue;
    tmp_created_ = created;
    if (created) tmp_on_interrupt_ = cli::RemoveOnInterrupt(tmp_path);
    tmp_held_ = std::move(tmp);
    break;
  }
  const std::string sek_path = path(kSekName);
  sek_held_ = open_work_file(sek_path, &refusal_, &sek_created_, err);
  if (refusal_ != nullptr) return OpenResult::kSekRefused;
  if (!sek_held_.is_open()) return OpenResult::kSekFailed;
  if (sek_created_) sek_on_interrupt_ = cli::RemoveOnInterrupt(sek_path);
  return OpenResult::kOk;
}

WorkFiles::OpenResult WorkFiles::create(int* err) {
  if (::ftruncate(tmp_held_.fd(), 0) != 0) {
    *err = errno;
    return OpenResult::kTmpFailed;
  }
  if (::ftruncate(sek_held_.fd(), 0) != 0) {
    *err = errno;
    return OpenResult::kSekFailed;
  }
  made_ = true;
  // From here on the files hold this run's lines: an interrupt removes
  // them even where an earlier run had left them.
  if (!tmp_created_) tmp_on_interrupt_ = cli::RemoveOnInterrupt(path(kTmpName));
  if (!sek_created_) sek_on_interrupt_ = cli::RemoveOnInterrupt(path(kSekName));
  tmp_ = cli::File(::dup(tmp_held_.fd()));
  sek_ = cli::File(::dup(sek_held_.fd()));
  if (!tmp_.is_open() || !sek_.is_open()) {
    *err = errno;
    return tmp_.is_open() ? OpenResult::kSekFailed : OpenResult::kTmpFailed;
  }
  return OpenResult::kOk;
}

int WorkFiles::append_segment_end(std::uint64_t end) {
  const auto v = static_cast<std::uint32_t>(end);
  const char record[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                          static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  return cli::write_all(sek_.fd(), record, sizeof record);
}

cli::File WorkFiles::reopen(std::string_view name, int* err) const {
  const cli::File& held = name == kSekName ? sek_held_ : tmp_held_;
  cli::File file(::dup(held.fd()));
  if (!file.is_open() || ::lseek(file.fd(), 0, SEEK_SET) != 0) {
    *err = errno;
    return cli::File();
  }
  return file;
}

std::string WorkFiles::keep_lines() {
  const std::string tmp_path = path(kTmpName);
  if (!still_names(tmp_path, tmp_held_.fd())) return {};
  // A name with the process id, and a number when an earlier run with the
  // same id kept its lines here too; link() never replaces a file.
  const std::string base = path("LINORD-" + std::to_string(::getpid()));
  for (int n = 0; n < 1000; ++n) {
    std::string kept = base;
    if (n != 0) kept.append("-").append(std::to_string(n));
    kept.append(".txt");
    if (::link(tmp_path.c_str(), kept.c_str()) == 0) {
      kept_ = true;
      remove();
      return kept;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

void WorkFiles::remove() {
  tmp_.close();
  sek_.close();
  // Only names that still lead to this run's files are deleted: in a
  // folder others may write to, a name may have been taken meanwhile.
  const std::string sek_path = path(kSekName), tmp_path = path(kTmpName);
  if ((made_ || kept_ || sek_created_) && still_names(sek_path, sek_held_.fd()))
    ::unlink(sek_path.c_str());
  if ((made_ || tmp_created_) && still_names(tmp_path, tmp_held_.fd())) ::unlink(tmp_path.c_str());
  sek_on_interrupt_.forget();
  tmp_on_interrupt_.forget();
  sek_held_.close();
  tmp_held_.close();
  made_ = tmp_created_ = sek_created_ = false;
}

const char* WorkFiles::work_file_named(const std::string& file) const {
  // Follow links by hand as far as they lead, so that a dangling link to a
  // work file's name is caught as well.
  std::string name = file;
  struct stat st;
  for (int hops = 0; hops < 40 && ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
    char target[PATH_MAX];
    ssize_t n = ::readlink(name.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    std::string to(target, static_cast<std::size_t>(n));
    std::string::size_type slash = name.rfind('/');
    name = to[0] == '/' || slash == std::string::npos ? to : name.substr(0, slash + 1) + to;
  }
  for (const char* work : {kTmpName, kSekName}) {
    const std::string work_path = path(work);
    if (cli::same_file(name, work_path)) return work;
    if (::stat(name.c_str(), &st) == 0) continue;
    std::string::size_type slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    struct stat a, b;
    if (base == work && ::stat(folder.c_str(), &a) == 0 &&
        ::stat(dir_.empty() ? "." : dir_.c_str(), &b) == 0 && same_inode(a, b))
      return work;
  }
  return nullptr;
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
  cli::File sek = work.reopen(kSekName, &err);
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
    return static_cast<T*>(::operator new(bytes, std::align_val_t{kCacheLine}));
  }
  void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t{kCacheLine}); }
  template <class U>
  bool operator==(const LineAligned<U>&) const { return true; }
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
    int c = order_.compare_keyed(prefixes_[a], segments_[a].head(), prefixes_[b], segments_[b].head());
    return c < 0 || (c == 0 && a < b);
  }
  const Order& order_;
  LineVector<SegmentReader>& segments_;
  LineVector<std::uint64_t>& prefixes_;
  LineVector<std::uint32_t> heap_;
};

constexpr std::size_t kMinSegmentBuffer = 512;  // holds the longest line, 252 bytes, twice
constexpr std::size_t kMaxSegmentBuffer = std::size_t{1} << 20;

// Bytes [begin, end) of the work file: a whole segment, or the part of
// one that holds some of its classes.
struct Span {
  std::uint64_t begin, end;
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

  void publish(std::uint64_t lines_taken, std::uint64_t lines_written, std::uint64_t bytes_written) {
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
    if (end.failure != Failure::kNone || out_.finish()) return;
    end.failure = Failure::kWrite;
    end.error = out_.error();
    shared.stop.store(true, std::memory_order_relaxed);
  }
  /// The ending as a run reports it.
  MergeResult result(const MergeEnd& end) const;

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

bool SegmentMerge::allocate(int fd, const std::vector<Span>& spans, std::uint64_t budget) {
  // Together the buffers keep within the budget unless the segments are
  // very many.
  const std::size_t count = std::max<std::size_t>(spans.size(), 1);
  std::size_t slice = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(budget / count, kMinSegmentBuffer, kMaxSegmentBuffer));
  for (;;) {
    try {
      buffer_.resize(slice * spans.size());
      segments_.reserve(spans.size());
      prefixes_.resize(spans.size());
      heap_.reserve(spans.size());
      last_.reserve(kMaxPiece + 1);
      break;
    } catch (const std::bad_alloc&) {
      if (slice == kMinSegmentBuffer) return false;
      slice = std::max(slice / 2, kMinSegmentBuffer);
    }
  }
  for (std::size_t s = 0; s < spans.size(); ++s)
    segments_.emplace_back(fd, spans[s].begin, spans[s].end, buffer_.data() + s * slice, slice);
  return true;
}

bool SegmentMerge::write(std::string_view line) {
  if (settings_.delete_same && wrote_any_ && line == last_) return true;
  if (settings_.delete_same) last_.assign(line);
  wrote_any_ = true;
  ++written_;
  return out_.write_line(line);
}

MergeEnd SegmentMerge::merge(Progress* progress, std::uint64_t lines_in_tmp, Shared& shared) {
  MergeEnd end = run(progress, lines_in_tmp, shared);
  if (end.failure != Failure::kNone) shared.stop.store(true, std::memory_order_relaxed);
  if (!progress) shared.publish(end.taken, written_, out_.position());
  return end;
}

MergeResult SegmentMerge::result(const MergeEnd& end) const {
  MergeResult result;
  result.taken = end.taken;
  result.written = end.written;
  if (end.failure == Failure::kRead) result.outcome = {Failure::kRead, kTmpName, end.error};
  if (end.failure == Failure::kWrite) result.outcome = {Failure::kWrite, out_.name(), end.error};
  return result;
}

MergeEnd SegmentMerge::run(Progress* progress, std::uint64_t lines_in_tmp, Shared& shared) {
  MergeEnd result;
  auto read_failure = [&](std::uint32_t s) {
    result.failure = Failure::kRead;
    result.error = segments_[s].error();
    return result;
  };
  bool has_line = false;
  for (std::uint32_t s = 0; s < segments_.size(); ++s) {
    if (!advance(s, &has_line)) return read_failure(s);
    if (has_line) heap_.push(s);
  }
  std::uint64_t& taken = result.taken;
  while (!heap_.empty()) {
    const std::uint32_t s = heap_.top();
    if (!write(segments_[s].head())) {
      result.failure = Failure::kWrite;
      result.error = out_.error();
      return result;
    }
    ++taken;
    if (!advance(s, &has_line)) return read_failure(s);
    if (has_line) heap_.sift_down();
    else heap_.pop();
    if ((taken & 0xFFF) != 0) continue;
    if (shared.stop.load(std::memory_order_relaxed)) break;
    if (!progress) {
      shared.publish(taken, written_, out_.position());
    } else if (progress->due()) {
      progress->show(3, taken + shared.taken.load(std::memory_order_relaxed), lines_in_tmp,
                     written_ + shared.written.load(std::memory_order_relaxed),
                     out_.position() + shared.bytes.load(std::memory_order_relaxed));
    }
  }
  result.written = written_;
  return result;
}

// How a third pass splits into two merges: the lower classes of every
// segment go to the start of the destination and the upper ones, at the
// same time, to the place where the lower ones will end.
struct SplitPlan {
  std::vector<Span> lower, upper;
  std::uint64_t lower_bytes = 0, upper_bytes = 0;
  std::uint64_t upper_offset = 0;  // in the destination file
};

// A split needs the classes of every segment (noted only where they may
// split the pass: classes_split_third_pass) and a destination that is a
// regular file written from its start with nothing yet in it, so that the
// place of the upper classes is known. Lines keep their bytes from work
// file to destination, CR LF included, so a class's bytes there are its
// bytes here.
bool plan_split(const SegmentClasses* classes, const std::vector<std::uint64_t>& ends,
                const LineOutput& dest, SplitPlan* plan) {
  if (!classes || !classes->usable() || classes->segments() != ends.size() || ends.empty()) return false;
  constexpr unsigned kAll = SegmentClasses::kClasses;
  std::array<std::uint64_t, kAll> bytes{};
  std::uint64_t begin = 0, total = 0;
  for (std::size_t s = 0; s < ends.size(); ++s) {
    if (classes->start(s, 0) != begin || classes->start(s, kAll) != ends[s]) return false;
    for (unsigned r = 0; r < kAll; ++r) bytes[r] += classes->start(s, r + 1) - classes->start(s, r);
    total += ends[s] - begin;
    begin = ends[s];
  }
  // The cut that leaves the two halves closest in size.
  unsigned cut = 0;
  std::uint64_t below = 0, best_below = 0, best_gap = total;
  for (unsigned r = 1; r < kAll; ++r) {
    below += bytes[r - 1];
    const std::uint64_t gap = below > total - below ? below - (total - below) : total - below - below;
    if (gap < best_gap) {
      best_gap = gap;
      cut = r;
      best_below = below;
    }
  }
  if (best_below == 0 || best_below == total) return false;
  struct stat st;
  const int fd = dest.fd();
  const int flags = ::fcntl(fd, F_GETFL);
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (dest.position() != 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      (flags & O_APPEND) != 0 || at < 0)
    return false;
  try {
    plan->lower.reserve(ends.size());
    plan->upper.reserve(ends.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (std::size_t s = 0; s < ends.size(); ++s) {
    plan->lower.push_back({classes->start(s, 0), classes->start(s, cut)});
    plan->upper.push_back({classes->start(s, cut), classes->start(s, kAll)});
  }
  plan->lower_bytes = best_below;
  plan->upper_bytes = total - best_below;
  plan->upper_offset = static_cast<std::uint64_t>(at) + best_below;
  return true;
}

// The upper merge on a thread of its own.
struct UpperJob {
  SegmentMerge* merge;
  Shared* shared;
  MergeEnd end;

  void run(Progress* progress, std::uint64_t lines_in_tmp) {
    end = merge->merge(progress, lines_in_tmp, *shared);
    merge->finish(end, *shared);
  }
  static void* main(void* self) {
    static_cast<UpperJob*>(self)->run(nullptr, 0);
    return nullptr;
  }
};

// The merge itself uses little stack; the rest is for the C library.
constexpr std::size_t kUpperStack = std::size_t{256} << 10;

// Pass 3 as two merges at once; nothing when their buffers cannot be had,
// and the pass then runs as one merge.
std::optional<MergeResult> split_merge(const PassSettings& settings, RunState& state, int tmp_fd,
                                       const SplitPlan& plan, std::uint64_t lines_in_tmp,
                                       LineOutput& dest) {
  std::optional<LineOutput> upper_out;
  try {
    upper_out.emplace(dest.fd(), dest.name());
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  upper_out->place_at(plan.upper_offset);
  SegmentMerge lower(settings, dest), upper(settings, *upper_out);
  const std::uint64_t half = settings.memory_budget / 2;
  if (!lower.allocate(tmp_fd, plan.lower, half) || !upper.allocate(tmp_fd, plan.upper, half))
    return std::nullopt;
  state.progress.show(3, 0, 1, 0, 0);
  Shared shared;
  UpperJob job{&upper, &shared, {}};
  pthread_t thread;
  pthread_attr_t attr;
  bool threaded = false;
  if (::pthread_attr_init(&attr) == 0) {
    ::pthread_attr_setstacksize(&attr, kUpperStack);
    threaded = ::pthread_create(&thread, &attr, &UpperJob::main, &job) == 0;
    ::pthread_attr_destroy(&attr);
  }
  const MergeEnd low = lower.merge(&state.progress, lines_in_tmp, shared);
  if (threaded) {
    ::pthread_join(thread, nullptr);
  } else if (low.failure == Failure::kNone) {
    // No second thread: the upper classes follow, with the counts so far
    // in the progress line.
    shared.publish(low.taken, low.written, lower.bytes());
    job.run(&state.progress, lines_in_tmp);
  }
  // A failed split leaves the destination as a single merge would: the
  // start of the sorted lines, which the lower merge wrote up to the
  // descriptor's position, without the upper part beyond a gap.
  auto cut_short = [&dest](MergeResult result) {
    // The run fails either way; a file that cannot be cut keeps its gap.
    const off_t at = ::lseek(dest.fd(), 0, SEEK_CUR);
    if (at >= 0 && ::ftruncate(dest.fd(), at) != 0) {
    }
    return result;
  };
  // Where both failed, the lower classes' failure is the one a single
  // merge would have met first.
  if (low.failure != Failure::kNone) return cut_short(lower.result(low));
  if (job.end.failure != Failure::kNone) return cut_short(upper.result(job.end));
  MergeResult result;
  // Each merge must have filled exactly its part of the destination.
  if (lower.bytes() != plan.lower_bytes || upper.bytes() != plan.upper_bytes) {
    result.outcome = {Failure::kRead, kTmpName, EIO};
    return cut_short(result);
  }
  dest.count_elsewhere(upper.bytes());
  result.taken = low.taken + job.end.taken;
  result.written = low.written + job.end.written;
  return result;
}

}  // namespace

MergeResult merge_segments(const PassSettings& settings, RunState& state, const WorkFiles& work,
                           LineOutput& dest, const SegmentClasses* classes) {
  // The lines pass 2 wrote are the lines in the work file: the 100 % mark.
  const std::uint64_t lines_in_tmp = state.counters.written;
  MergeResult result;
  std::vector<std::uint64_t> ends;
  result.outcome = read_segment_ends(work, &ends);
  if (result.outcome.failed()) return result;
  int err = 0;
  cli::File tmp = work.reopen(kTmpName, &err);
  if (!tmp.is_open()) {
    result.outcome = {Failure::kOpen, kTmpName, err};
    return result;
  }
  SplitPlan plan;
  if (plan_split(classes, ends, dest, &plan)) {
    if (std::optional<MergeResult> split = split_merge(settings, state, tmp.fd(), plan, lines_in_tmp, dest))
      return *split;
  }
  std::vector<Span> spans;
  try {
    spans.reserve(ends.size());
  } catch (const std::bad_alloc&) {
    result.outcome = {Failure::kMemory, {}, 0};
    return result;
  }
  std::uint64_t start = 0;
  for (std::uint64_t end : ends) {
    spans.push_back({start, std::max(start, end)});
    start = std::max(start, end);
  }
  SegmentMerge merge(settings, dest);
  if (!merge.allocate(tmp.fd(), spans, settings.memory_budget)) {
    result.outcome = {Failure::kMemory, {}, 0};
    return result;
  }
  state.progress.show(3, 0, 1, 0, 0);
  Shared alone;
  return merge.result(merge.merge(&state.progress, lines_in_tmp, alone));
}

}  // namespace linord
