#include "linord/passes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace linord {
namespace {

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
    if (!blocks_.empty() && sizes_[current_] - used_ >= n) return true;
    std::size_t next = blocks_.empty() ? 0 : current_ + 1;
    if (next == blocks_.size() && !add_block(n)) return false;
    current_ = next;
    used_ = 0;
    return true;
  }
  std::uint32_t put(std::string_view text) {
    unsigned char* rec = blocks_[current_].get() + used_;
    rec[0] = static_cast<unsigned char>(text.size());
    std::memcpy(rec + 1, text.data(), text.size());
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

// A line kept in memory: the first four bytes of its primary key, which
// decide most comparisons without touching the text, and its record.
struct Entry {
  std::uint32_t prefix;
  std::uint32_t ref;
};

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
    return arena.reserve(chunk_bytes_);
  }
  void reset() {
    entries.clear();
    arena.reset();
  }

  Arena arena;
  std::vector<Entry> entries;

 private:
  std::uint64_t in_use(std::size_t entry_capacity) const {
    return arena.bytes_in_use() + entry_capacity * sizeof(Entry);
  }
  std::uint64_t budget_;
  std::size_t chunk_bytes_;
  std::size_t chunk_entries_;
};

struct ByOrder {
  const Order* order;
  const Arena* arena;
  bool operator()(const Entry& a, const Entry& b) const {
    return order->compare_keyed(a.prefix, arena->text(a.ref), b.prefix, arena->text(b.ref)) < 0;
  }
};

// Sorts by the prefixes' leading bytes in place, one byte per level (an
// American flag sort), then each small bucket by the full order. Buckets
// of a few thousand entries stay in cache, which roughly halves the time
// of one big comparison sort. The result is the order of `by_order` alone.
void sort_entries(Entry* first, Entry* last, const ByOrder& by_order, bool descending,
                  int shift = 24) {
  constexpr std::ptrdiff_t kSmall = 2048;
  if (last - first <= kSmall || shift < 16) {
    std::sort(first, last, by_order);
    return;
  }
  auto byte_of = [shift](const Entry& e) { return (e.prefix >> shift) & 0xFF; };
  std::array<std::size_t, 256> count{}, next{}, end{};
  for (Entry* e = first; e != last; ++e) ++count[byte_of(*e)];
  std::size_t pos = 0;
  for (int i = 0; i < 256; ++i) {
    const int k = descending ? 255 - i : i;
    next[k] = pos;
    pos += count[k];
    end[k] = pos;
  }
  for (int k = 0; k < 256; ++k) {
    while (next[k] < end[k]) {
      Entry v = first[next[k]];
      for (unsigned b = byte_of(v); b != static_cast<unsigned>(k); b = byte_of(v))
        std::swap(v, first[next[b]++]);
      first[next[k]++] = v;
    }
  }
  for (int k = 0; k < 256; ++k) {
    Entry* bucket = first + (end[k] - count[k]);
    if (count[k] > 1) sort_entries(bucket, bucket + count[k], by_order, descending, shift - 8);
  }
}

class GroupPasses {
 public:
  GroupPasses(const PassSettings& settings, RunState& state, LineSource& source)
      : settings_(settings), state_(state), source_(source),
        memory_(settings, state.counters.total_lines), by_order_{&settings.order, &memory_.arena},
        descending_(settings.order.descending()) {}

  bool holds_a_chunk() const { return memory_.holds_a_chunk(); }
  /// Pass 1: reads chunks into the group until it is full or the input
  /// ends. False on a read failure.
  bool build_group();
  /// Pass 2: writes the group in order. False on a write failure.
  bool merge_group(LineOutput& out);
  void show_pass1() {
    const Counters& c = state_.counters;
    state_.progress.show(1, c.taken, c.total_lines, c.kept, c.bytes_kept);
  }

 private:
  /// Sorts a chunk and drops repeated lines; returns the kept text bytes.
  std::size_t sort_chunk(std::size_t first);

  const PassSettings& settings_;
  RunState& state_;
  LineSource& source_;
  GroupMemory memory_;
  ByOrder by_order_;
  bool descending_;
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
      entries.push_back({static_cast<std::uint32_t>(settings_.order.key_prefix(piece) >> 32),
                         memory_.arena.put(piece)});
      offset += piece.size() + 4;
    }
    if (source_.error() != 0) return false;
    c.taken += entries.size() - first;
    if (settings_.delete_same) text_bytes = sort_chunk(first);
    c.kept += entries.size() - first;
    c.bytes_kept += text_bytes + 2 * (entries.size() - first);
    if (state_.progress.due()) show_pass1();
    if (source_.exhausted() || runs >= kMaxRunsPerGroup || !memory_.room_for_chunk()) return true;
  }
}

// Under /D a chunk's copies of a line collapse to one before the chunk
// joins the group; the kept counts show what each chunk held.
std::size_t GroupPasses::sort_chunk(std::size_t first) {
  std::vector<Entry>& entries = memory_.entries;
  auto begin = entries.begin() + static_cast<std::ptrdiff_t>(first);
  sort_entries(&*begin, entries.data() + entries.size(), by_order_, descending_);
  const Arena& arena = memory_.arena;
  auto end = std::unique(begin, entries.end(), [&arena](const Entry& a, const Entry& b) {
    return same_text(arena.record(a.ref), arena.record(b.ref));
  });
  entries.erase(end, entries.end());
  std::size_t text_bytes = 0;
  for (auto e = begin; e != end; ++e) text_bytes += arena.record(e->ref)[0];
  return text_bytes;
}

bool GroupPasses::merge_group(LineOutput& out) {
  std::vector<Entry>& entries = memory_.entries;
  Counters& c = state_.counters;
  // Sorting the whole group writes what merging its sorted chunks would:
  // only identical lines compare equal.
  sort_entries(entries.data(), entries.data() + entries.size(), by_order_, descending_);
  const Arena& arena = memory_.arena;
  const unsigned char* last = nullptr;
  // The records are visited in sorted order, all over the arena; asking
  // for them a few lines ahead hides most of the cache misses.
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i + kAhead < entries.size()) __builtin_prefetch(arena.record(entries[i + kAhead].ref));
    const unsigned char* rec = arena.record(entries[i].ref);
    if (!settings_.delete_same || !last || !same_text(last, rec)) {
      last = rec;
      if (!out.write_line(std::string_view(reinterpret_cast<const char*>(rec + 1), rec[0])))
        return false;
      ++c.written;
    }
    ++c.merged;
    if ((i & 0xFFF) == 0xFFF && state_.progress.due())
      state_.progress.show(2, c.merged, c.expected, c.written, out.position());
  }
  memory_.reset();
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

GroupsResult run_groups(const PassSettings& settings, RunState& state, LineSource& source,
                        LineOutput& dest, LineOutput& tmp, const SegmentSink& segment_end) {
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
    if (!passes.merge_group(*out)) {
      result.outcome = {Failure::kWrite, out->name(), out->error()};
      return result;
    }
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
