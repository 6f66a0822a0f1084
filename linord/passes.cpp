#include "linord/passes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#include <sched.h>

namespace linord {
namespace {

// Gives the pages of memory about to be written all at once: one call
// instead of a page fault for each page. Where the system cannot, the
// pages come one fault at a time as before.
void populate(void* at, std::size_t n) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(at) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(at) + n;
  ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

// Line records of one group (a length byte, then the text) in large
// blocks, kept from group to group so a run allocates only while its first
// group grows. A record is named by a 32-bit reference, block and offset,
// which keeps the sort entries small.
class Arena {
 public:
  static constexpr unsigned kBlockBits = 20;
  static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;
  static constexpr std::size_t kMaxBlocks = std::size_t{1} << (32 - kBlockBits);

  /// Makes room for `n` contiguous bytes (n <= kBlock); false when memory
  /// is refused. Where a whole block is refused a smaller one may still
  /// hold the next chunk, so tight memory gives smaller groups.
  bool reserve(std::size_t n) {
    if (!blocks_.empty() && sizes_[current_] - used_ >= n) {
      populate(blocks_[current_].get() + used_, n);
      return true;
    }
    std::size_t next = blocks_.empty() ? 0 : current_ + 1;
    if (next == blocks_.size() && !add_block(n)) return false;
    current_ = next;
    used_ = 0;
    populate(blocks_[current_].get(), n);
    return true;
  }
  std::uint32_t put(std::string_view text) {
    unsigned char* rec = blocks_[current_].get() + used_;
    rec[0] = static_cast<unsigned char>(text.size());
    cli::copy_bytes(rec + 1, text.data(), text.size());
    auto ref = static_cast<std::uint32_t>(current_ << kBlockBits | used_);
    used_ += text.size() + 1;
    return ref;
  }
  const unsigned char* record(std::uint32_t ref) const {
    return bases_[ref >> kBlockBits] + (ref & (kBlock - 1));
  }
  std::string_view text(std::uint32_t ref) const {
    const unsigned char* rec = record(ref);
    return std::string_view(reinterpret_cast<const char*>(rec + 1), rec[0]);
  }
  std::uint64_t bytes_in_use() const {
    std::uint64_t sum = 0;
    for (std::size_t b = 0; b < blocks_.size() && b <= current_; ++b) sum += sizes_[b];
    return sum;
  }
  void reset() {
    current_ = 0;
    used_ = 0;
  }

 private:
  bool add_block(std::size_t n) {
    if (blocks_.size() == kMaxBlocks) return false;
    try {
      blocks_.reserve(blocks_.size() + 1);
      bases_.reserve(blocks_.size() + 1);
      sizes_.reserve(blocks_.size() + 1);
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (std::size_t size = kBlock;; size = std::max(n, size / 4)) {
      try {
        blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(size));
        bases_.push_back(blocks_.back().get());
        sizes_.push_back(size);
        return true;
      } catch (const std::bad_alloc&) {
        if (size == n) return false;
      }
    }
  }

  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
  std::vector<unsigned char*> bases_;
  std::vector<std::size_t> sizes_;
  std::size_t current_ = 0;
  std::size_t used_ = 0;
};

// A line kept in memory: two bytes of its primary key, from wherever the
// sort has got to (the first two while the group is read), and its record.
// Packed into six bytes, since for short lines the entries are a large
// share of what a group holds.
struct __attribute__((packed, aligned(2))) Entry {
  std::uint16_t prefix;
  std::uint32_t ref;
};
static_assert(sizeof(Entry) == 6);

bool same_text(const unsigned char* a, const unsigned char* b) {
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// The memory of one group: its line records and the entries that sort
// them. A group ends when the next chunk might not fit the budget or an
// allocation is refused; nothing here throws.
class GroupMemory {
 public:
  GroupMemory(const PassSettings& settings, std::uint64_t total_lines)
      : budget_(settings.memory_budget),
        chunk_bytes_(settings.chunk_mark + kMaxPiece + 8),
        chunk_entries_(settings.chunk_mark / 4 + 2) {
    // The reading pass told how many lines there are and how long they are
    // on average; reserving for them at once spares the copies of growing.
    std::uint64_t per_line = sizeof(Entry) + 1 + (total_lines ? settings.source_size / total_lines : 0);
    std::uint64_t want = std::min<std::uint64_t>(total_lines, budget_ / per_line) + chunk_entries_;
    // What one chunk needs comes first, so that a large block or
    // reservation never takes the room of the smallest group.
    try {
      entries.reserve(chunk_entries_);
    } catch (const std::bad_alloc&) {
      return;
    }
    if (!arena.reserve(chunk_bytes_)) return;
    try {
      entries.reserve(want);
    } catch (const std::bad_alloc&) {
    }
    populate_entries();
  }

  /// Room for at least one chunk: without it no group can be built.
  bool holds_a_chunk() const {
    return arena.bytes_in_use() >= chunk_bytes_ && entries.capacity() >= chunk_entries_;
  }
  bool room_for_chunk() {
    if (in_use(entries.capacity()) >= budget_) return false;
    if (entries.capacity() - entries.size() < chunk_entries_) {
      std::size_t grown = std::max(entries.capacity() + entries.capacity() / 2,
                                   entries.size() + chunk_entries_);
      if (in_use(grown) >= budget_) return false;
      try {
        entries.reserve(grown);
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
    populate_entries();
    return arena.reserve(chunk_bytes_);
  }
  void reset() {
    entries.clear();
    arena.reset();
  }

  Arena arena;
  std::vector<Entry> entries;

 private:
  // The entries of the next chunk, as far as they are reserved.
  void populate_entries() {
    const std::size_t n = std::min(chunk_entries_, entries.capacity() - entries.size());
    if (n != 0) populate(entries.data() + entries.size(), n * sizeof(Entry));
  }
  std::uint64_t in_use(std::size_t entry_capacity) const {
    return arena.bytes_in_use() + entry_capacity * sizeof(Entry);
  }
  std::uint64_t budget_;
  std::size_t chunk_bytes_;
  std::size_t chunk_entries_;
};

// Sorting and writing visit the records all over the arena; asking for
// them this many entries ahead hides most of the cache misses.
constexpr std::ptrdiff_t kAhead = 16;

// Two bytes of a line's primary key from `depth` on.
std::uint16_t key16(const Order& order, std::string_view text, std::size_t depth) {
  return static_cast<std::uint16_t>(order.key_prefix(text, depth) >> 48);
}

// Sorts entries by the order of the lines: by the bytes of their primary
// keys, two at a time, in place (an American flag sort), and buckets of a
// few thousand lines by the full order, with eight bytes of key each so
// that the comparisons rarely touch the text. Where a large bucket shares
// two bytes, its entries take the next two. The result is the order of
// compare_lines alone; the entries' prefixes are left as the sort last
// used them.
class EntrySort {
 public:
  EntrySort(const Order& order, const Arena& arena)
      : order_(order), arena_(arena), descending_(order.descending()) {}

  /// `known` bytes of the prefixes at `depth` (0, 1 or 2) are the same in
  /// every entry of the range.
  void sort(Entry* first, Entry* last, std::size_t depth = 0, int known = 0) const;

  /// The prefix byte at `shift` puts each entry in one of 256 buckets,
  /// which then follow one another in the output order:
  /// bounds[i]..bounds[i + 1] is the i-th of them.
  using Bounds = std::array<std::size_t, 257>;
  void partition(Entry* first, Entry* last, int shift, Bounds& bounds) const;

  // Buckets no larger than this are sorted by the full order at once.
  static constexpr std::ptrdiff_t kSmall = 2048;

 private:
  void sort_small(Entry* first, Entry* last, std::size_t depth) const;
  // Gives every entry the two key bytes at `depth`; false when no line is
  // longer than that, so no further bytes could tell two of them apart.
  bool rekey(Entry* first, Entry* last, std::size_t depth) const;
  std::string_view text(const Entry& e) const { return arena_.text(e.ref); }
  // Whether `a` goes before `b`, given keys that agree up to the same
  // byte. Different keys decide without a look at the records.
  bool before(std::uint64_t key_a, const Entry& a, std::uint64_t key_b, const Entry& b) const {
    if (key_a != key_b) return (key_a < key_b) != descending_;
    return order_.compare_lines(text(a), text(b)) < 0;
  }

  const Order& order_;
  const Arena& arena_;
  bool descending_;
};

void EntrySort::partition(Entry* first, Entry* last, int shift, Bounds& bounds) const {
  auto byte_of = [shift](const Entry& e) { return static_cast<unsigned>(e.prefix >> shift) & 0xFF; };
  std::array<std::size_t, 256> count{}, next{}, end{};
  for (Entry* e = first; e != last; ++e) ++count[byte_of(*e)];
  std::size_t pos = 0;
  for (int i = 0; i < 256; ++i) {
    const int k = descending_ ? 255 - i : i;
    bounds[i] = pos;
    next[k] = pos;
    pos += count[k];
    end[k] = pos;
  }
  bounds[256] = pos;
  for (int k = 0; k < 256; ++k) {
    while (next[k] < end[k]) {
      Entry v = first[next[k]];
      for (unsigned b = byte_of(v); b != static_cast<unsigned>(k); b = byte_of(v))
        std::swap(v, first[next[b]++]);
      first[next[k]++] = v;
    }
  }
}

void EntrySort::sort(Entry* first, Entry* last, std::size_t depth, int known) const {
  if (!order_.keyed()) {
    std::sort(first, last, [this](const Entry& a, const Entry& b) {
      return order_.compare_lines(text(a), text(b)) < 0;
    });
    return;
  }
  for (;;) {
    const std::ptrdiff_t n = last - first;
    if (n <= 1) return;
    if (n <= kSmall) return sort_small(first, last, depth);
    if (known < 2) {
      Bounds bounds;
      partition(first, last, known == 0 ? 8 : 0, bounds);
      for (int i = 0; i < 256; ++i)
        sort(first + bounds[i], first + bounds[i + 1], depth, known + 1);
      return;
    }
    // Every line of the bucket has the same key up to depth + 2.
    depth += 2;
    known = 0;
    if (depth >= kMaxPiece || !rekey(first, last, depth)) {
      std::sort(first, last, [this](const Entry& a, const Entry& b) {
        return before(a.prefix, a, b.prefix, b);
      });
      return;
    }
  }
}

bool EntrySort::rekey(Entry* first, Entry* last, std::size_t depth) const {
  bool longer = false;
  for (Entry* e = first; e != last; ++e) {
    if (last - e > kAhead) __builtin_prefetch(arena_.record(e[kAhead].ref));
    std::string_view t = text(*e);
    e->prefix = key16(order_, t, depth);
    longer |= t.size() > depth + 2;
  }
  return longer;
}

void EntrySort::sort_small(Entry* first, Entry* last, std::size_t depth) const {
  struct Keyed {
    std::uint64_t key;
    Entry entry;
  };
  std::array<Keyed, kSmall> keyed;
  const std::size_t n = static_cast<std::size_t>(last - first);
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(arena_.record(first[i + kAhead].ref));
    keyed[i] = {order_.key_prefix(text(first[i]), depth), first[i]};
  }
  std::sort(keyed.begin(), keyed.begin() + n, [this](const Keyed& a, const Keyed& b) {
    return before(a.key, a.entry, b.key, b.entry);
  });
  for (std::size_t i = 0; i < n; ++i) first[i] = keyed[i].entry;
}

// A group sorted as a list of buckets in output order, each sorted on its
// own by whichever thread takes it first: the caller, or one helper thread
// when a second CPU is free. The caller writes the buckets in order as
// they become ready, so writing overlaps the sorting of later buckets.
class BucketSort {
 public:
  struct Bucket {
    Entry* first;
    Entry* last;
    int known;  // prefix bytes the bucket's entries share
  };

  explicit BucketSort(const EntrySort& sort) : sort_(sort) {}
  BucketSort(const BucketSort&) = delete;
  BucketSort& operator=(const BucketSort&) = delete;
  ~BucketSort() { join(); }

  /// Splits the entries into buckets; false when the bookkeeping cannot be
  /// had, and the caller then sorts on its own.
  bool split(Entry* first, Entry* last) {
    const std::size_t n = static_cast<std::size_t>(last - first);
    try {
      buckets_.reserve(256);
    } catch (const std::bad_alloc&) {
      return false;
    }
    EntrySort::Bounds top;
    sort_.partition(first, last, 8, top);
    for (int i = 0; i < 256; ++i) {
      Entry* b = first + top[i];
      Entry* e = first + top[i + 1];
      if (b == e) continue;
      // A bucket that would keep one thread busy for long is split once
      // more, so that the two threads finish close together.
      if (static_cast<std::size_t>(e - b) > n / 32 && e - b > EntrySort::kSmall) {
        EntrySort::Bounds sub;
        sort_.partition(b, e, 0, sub);
        for (int j = 0; j < 256; ++j)
          if (sub[j] != sub[j + 1] && !add({b + sub[j], b + sub[j + 1], 2})) return false;
      } else if (!add({b, e, 1})) {
        return false;
      }
    }
    done_.reset(new (std::nothrow) std::atomic<bool>[buckets_.size()]);
    if (!done_) return false;
    for (std::size_t i = 0; i < buckets_.size(); ++i) done_[i].store(false, std::memory_order_relaxed);
    return true;
  }

  /// Starts the helper thread where a second CPU may be used. Without one
  /// (or when no thread can be had) the caller sorts every bucket itself.
  void start_helper() {
    if (usable_cpus() < 2 || buckets_.size() < 2) return;
    pthread_attr_t attr;
    if (::pthread_attr_init(&attr) != 0) return;
    ::pthread_attr_setstacksize(&attr, kHelperStack);
    helper_running_ = ::pthread_create(&helper_, &attr, &BucketSort::helper_main, this) == 0;
    ::pthread_attr_destroy(&attr);
  }

  std::size_t size() const { return buckets_.size(); }
  /// Bucket `i`, sorted: the caller's turn to sort one comes while it
  /// waits.
  const Bucket& ready(std::size_t i) {
    while (!done_[i].load(std::memory_order_acquire))
      if (!sort_next()) done_[i].wait(false, std::memory_order_acquire);
    return buckets_[i];
  }

 private:
  // Deep enough for the sort's recursion, one level per two key bytes.
  static constexpr std::size_t kHelperStack = std::size_t{4} << 20;

  bool add(const Bucket& b) {
    try {
      buckets_.push_back(b);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  // Sorts the next bucket nobody has taken; false when none is left.
  bool sort_next() {
    const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= buckets_.size()) return false;
    const Bucket& b = buckets_[i];
    sort_.sort(b.first, b.last, 0, b.known);
    done_[i].store(true, std::memory_order_release);
    done_[i].notify_one();
    return true;
  }
  static void* helper_main(void* self) {
    auto* sort = static_cast<BucketSort*>(self);
    while (sort->sort_next()) {
    }
    return nullptr;
  }
  void join() {
    if (helper_running_) ::pthread_join(helper_, nullptr);
    helper_running_ = false;
  }

  const EntrySort& sort_;
  std::vector<Bucket> buckets_;
  std::unique_ptr<std::atomic<bool>[]> done_;
  std::atomic<std::size_t> next_{0};
  pthread_t helper_{};
  bool helper_running_ = false;
};

// A group of fewer entries is sorted in one piece before it is written.
constexpr std::ptrdiff_t kSplitGroup = std::ptrdiff_t{1} << 14;

class GroupPasses {
 public:
  GroupPasses(const PassSettings& settings, RunState& state, LineSource& source)
      : settings_(settings), state_(state), source_(source),
        memory_(settings, state.counters.total_lines), sort_(settings.order, memory_.arena) {
    // A chunk's records take 4 bytes or more of its mark each.
    if (settings.delete_same) {
      try {
        seen_.resize(std::bit_ceil(2 * (settings.chunk_mark / 4 + 2)));
      } catch (const std::bad_alloc&) {
        // Repeats are then found by sorting each chunk.
      }
    }
  }

  bool holds_a_chunk() const { return memory_.holds_a_chunk(); }
  /// Pass 1: reads chunks into the group until it is full or the input
  /// ends. False on a read failure.
  bool build_group();
  /// Pass 2: writes the group in order, noting its classes in `classes`
  /// when given. False on a write failure.
  bool merge_group(LineOutput& out, SegmentClasses* classes);
  void show_pass1() {
    const Counters& c = state_.counters;
    state_.progress.show(1, c.taken, c.total_lines, c.kept, c.bytes_kept);
  }

 private:
  /// Drops the repeated lines of the chunk that begins at entry `first`;
  /// returns the kept text bytes.
  std::size_t drop_repeats(std::size_t first);
  /// Writes sorted entries, each line once under /D; false on a write
  /// failure.
  bool write_sorted(const Entry* first, const Entry* last, LineOutput& out,
                    const unsigned char** last_written, SegmentClasses* classes);

  const PassSettings& settings_;
  RunState& state_;
  LineSource& source_;
  GroupMemory memory_;
  EntrySort sort_;
  // Under /D: the kept lines of a chunk by hash, as positions from its
  // first entry + 1, 0 for a free slot.
  std::vector<std::uint32_t> seen_;
};

bool GroupPasses::build_group() {
  std::vector<Entry>& entries = memory_.entries;
  Counters& c = state_.counters;
  for (std::size_t runs = 1;; ++runs) {
    const std::size_t first = entries.size();
    std::size_t offset = 0, text_bytes = 0;
    std::string_view piece;
    while (offset <= settings_.chunk_mark && source_.next(&piece)) {
      text_bytes += piece.size();
      entries.push_back({key16(settings_.order, piece, 0),
                         memory_.arena.put(piece)});
      offset += piece.size() + 4;
    }
    if (source_.error() != 0) return false;
    c.taken += entries.size() - first;
    if (settings_.delete_same) text_bytes = drop_repeats(first);
    c.kept += entries.size() - first;
    c.bytes_kept += text_bytes + 2 * (entries.size() - first);
    if (state_.progress.due()) show_pass1();
    if (source_.exhausted() || runs >= kMaxRunsPerGroup || !memory_.room_for_chunk()) return true;
  }
}

// Under /D a chunk's copies of a line collapse to one before the chunk
// joins the group; the kept counts show what each chunk held. Which copy
// stays and where does not matter: the group is sorted as a whole later.
std::size_t GroupPasses::drop_repeats(std::size_t first) {
  std::vector<Entry>& entries = memory_.entries;
  const Arena& arena = memory_.arena;
  const std::size_t n = entries.size() - first;
  std::size_t out = first;
  if (!seen_.empty()) {
    // A table of the chunk's kept lines by hash, at most half full.
    const std::size_t mask = std::bit_ceil(2 * n) - 1;
    std::fill_n(seen_.begin(), mask + 1, 0u);
    for (std::size_t i = first; i < entries.size(); ++i) {
      const unsigned char* rec = arena.record(entries[i].ref);
      std::size_t slot = std::hash<std::string_view>{}(arena.text(entries[i].ref)) & mask;
      for (; seen_[slot] != 0; slot = (slot + 1) & mask)
        if (same_text(arena.record(entries[first + seen_[slot] - 1].ref), rec)) break;
      if (seen_[slot] != 0) continue;
      seen_[slot] = static_cast<std::uint32_t>(out - first + 1);
      entries[out++] = entries[i];
    }
  } else {
    // Without the table, sorting brings the copies together.
    sort_.sort(entries.data() + first, entries.data() + entries.size());
    out = static_cast<std::size_t>(
        std::unique(entries.begin() + static_cast<std::ptrdiff_t>(first), entries.end(),
                    [&arena](const Entry& a, const Entry& b) {
                      return same_text(arena.record(a.ref), arena.record(b.ref));
                    }) -
        entries.begin());
    // The group's sort starts again from the first two bytes.
    for (std::size_t i = first; i < out; ++i)
      entries[i].prefix = key16(settings_.order, arena.text(entries[i].ref), 0);
  }
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(out), entries.end());
  std::size_t text_bytes = 0;
  for (std::size_t i = first; i < out; ++i) text_bytes += arena.record(entries[i].ref)[0];
  return text_bytes;
}

bool GroupPasses::merge_group(LineOutput& out, SegmentClasses* classes) {
  Entry* first = memory_.entries.data();
  Entry* last = first + memory_.entries.size();
  const unsigned char* last_written = nullptr;
  bool ok = true;
  // Sorting the whole group writes what merging its sorted chunks would:
  // only identical lines compare equal. So the group may just as well be
  // sorted bucket by bucket, two at a time, while the sorted ones are
  // written.
  BucketSort buckets(sort_);
  if (last - first >= kSplitGroup && buckets.split(first, last)) {
    buckets.start_helper();
    for (std::size_t i = 0; ok && i < buckets.size(); ++i) {
      const BucketSort::Bucket& b = buckets.ready(i);
      ok = write_sorted(b.first, b.last, out, &last_written, classes);
    }
  } else {
    sort_.sort(first, last);
    ok = write_sorted(first, last, out, &last_written, classes);
  }
  memory_.reset();
  return ok;
}

bool GroupPasses::write_sorted(const Entry* first, const Entry* last, LineOutput& out,
                               const unsigned char** last_written, SegmentClasses* classes) {
  Counters& c = state_.counters;
  const Arena& arena = memory_.arena;
  for (const Entry* e = first; e != last; ++e) {
    if (last - e > kAhead) __builtin_prefetch(arena.record(e[kAhead].ref));
    const unsigned char* rec = arena.record(e->ref);
    if (!settings_.delete_same || !*last_written || !same_text(*last_written, rec)) {
      *last_written = rec;
      const std::string_view text(reinterpret_cast<const char*>(rec + 1), rec[0]);
      if (classes) classes->line(settings_.order.first_rank(text), out.position());
      if (!out.write_line(text)) return false;
      ++c.written;
    }
    if ((++c.merged & 0xFFF) == 0 && state_.progress.due())
      state_.progress.show(2, c.merged, c.expected, c.written, out.position());
  }
  return true;
}

// Scales the share of lines that survived /D so far to the whole input.
std::uint64_t expected_records(const Counters& c) {
  if (c.taken == 0) return 0;
  unsigned s1 = c.total_lines > 65535 ? 8 : 0;
  unsigned s2 = c.kept > 65535 ? 8 : 0;
  return ((c.total_lines >> s1) * (c.kept >> s2) / c.taken) << (s1 + s2);
}

}  // namespace

unsigned usable_cpus() {
  static const unsigned cpus = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1u;
    return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
  }();
  return cpus;
}

bool classes_split_third_pass(const PassSettings& settings) {
  return settings.order.keyed() && !settings.delete_same && usable_cpus() >= 2;
}

void SegmentClasses::begin_segment(std::uint64_t position) {
  if (!usable_) return;
  if (segments() == kMaxSegments) {
    usable_ = false;
  } else {
    try {
      starts_.resize(starts_.size() + kClasses + 1, position);
    } catch (const std::bad_alloc&) {
      usable_ = false;
    }
  }
  if (!usable_) std::vector<std::uint64_t>().swap(starts_);
  rank_ = 0;
}

void SegmentClasses::enter(unsigned rank, std::uint64_t position) {
  if (!usable_) return;
  if (rank < rank_) {  // sorted lines never go back to a lower class
    usable_ = false;
    std::vector<std::uint64_t>().swap(starts_);
    return;
  }
  std::uint64_t* segment = starts_.data() + starts_.size() - (kClasses + 1);
  std::fill(segment + rank_ + 1, segment + rank + 1, position);
  rank_ = rank;
}

GroupsResult run_groups(const PassSettings& settings, RunState& state, LineSource& source,
                        LineOutput& dest, LineOutput& tmp, const SegmentSink& segment_end,
                        SegmentClasses* classes) {
  Counters& c = state.counters;
  GroupPasses passes(settings, state, source);
  if (!passes.holds_a_chunk()) return {{Failure::kMemory, {}, 0}, false};
  GroupsResult result;
  LineOutput* out = &dest;
  while (!source.exhausted()) {
    passes.show_pass1();
    if (!passes.build_group()) {
      result.outcome = {Failure::kRead, settings.source_name, source.error()};
      return result;
    }
    passes.show_pass1();
    if (source.exhausted()) state.progress.done();
    if (!result.spilled && !source.exhausted()) {
      result.spilled = true;
      state.progress.count_three_passes();
      out = &tmp;
    }
    c.expected = expected_records(c);
    state.progress.show(2, c.merged, c.expected, c.written, out->position());
    SegmentClasses* noting = result.spilled ? classes : nullptr;
    if (noting) noting->begin_segment(out->position());
    if (!passes.merge_group(*out, noting)) {
      result.outcome = {Failure::kWrite, out->name(), out->error()};
      return result;
    }
    if (noting) noting->end_segment(out->position());
    if (result.spilled) {
      if (int error = segment_end(out->position())) {
        result.outcome = {Failure::kSekWrite, {}, error};
        return result;
      }
    }
  }
  return result;
}

}  // namespace linord
