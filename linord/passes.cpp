#include "linord/passes.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <unistd.h>
#include <vector>

namespace linord {

void ConsoleSink::printf(const char* format, ...) {
  char line[4096 + 256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  if (static_cast<std::size_t>(n) < sizeof line) {
    text(std::string_view(line, static_cast<std::size_t>(n)));
    return;
  }
  // A long file name: format again into a buffer of the right size.
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.pop_back();
  text(big);
}

Clock process_clock() {
  auto start = std::chrono::steady_clock::now();
  return [start] {
    auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  };
}

std::uint64_t progress_percent(std::uint64_t done, std::uint64_t total) {
  if (total == 0 || done > total) return 10000;
  // Scaling both down keeps the product within 32 bits for the counts the
  // line was made for; the rounding it causes is part of what it shows.
  if (done > 400000) {
    done /= 256;
    total /= 256;
  }
  return done * 10000 / total;
}

void Progress::show(int pass, std::uint64_t done, std::uint64_t total, std::uint64_t lines,
                    std::uint64_t bytes) {
  last_ = clock_();
  std::uint64_t p = progress_percent(done, total);
  console_.printf("\rPass %d/%c  %3llu.%02llu%%  (%llu lines, %llu bytes) ", pass,
                  multi ? '3' : '2', static_cast<unsigned long long>(p / 100),
                  static_cast<unsigned long long>(p % 100), static_cast<unsigned long long>(lines),
                  static_cast<unsigned long long>(bytes));
  console_.progress_mark();
}

namespace {

std::string_view cut_at_zero(std::string_view text) {
  const void* zero = std::memchr(text.data(), '\0', text.size());
  if (zero) text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - text.data()));
  return text;
}

}  // namespace

bool LineSource::next(std::string_view* piece) {
  if (met_end_) return false;
  std::size_t have = 0;  // bytes gathered in piece_ from earlier blocks
  for (;;) {
    std::string_view buf = reader_.peek();
    if (buf.empty()) {
      met_end_ = true;
      if (reader_.error() != 0 || have == 0) return false;
      *piece = cut_at_zero(std::string_view(piece_.data(), have));  // last line, no line end
      return true;
    }
    const std::size_t room = kMaxPiece - have;
    const std::size_t span = std::min(buf.size(), room);
    const char* nl = static_cast<const char*>(std::memchr(buf.data(), '\n', span));
    if (nl || span < buf.size()) {
      // The piece ends inside this block: at a line end, or full with its
      // next byte in view.
      std::size_t len = nl ? static_cast<std::size_t>(nl - buf.data()) : span;
      bool line_end = nl || buf[span] == '\n';
      if (!nl && !line_end) long_line_ = true;
      std::string_view text(buf.data(), len);
      if (have != 0) {
        std::memcpy(piece_.data() + have, buf.data(), len);
        text = std::string_view(piece_.data(), have + len);
      }
      reader_.consume(len + (line_end ? 1 : 0));
      *piece = cut_at_zero(text);
      return true;
    }
    std::memcpy(piece_.data() + have, buf.data(), span);
    have += span;
    reader_.consume(span);
    if (have == kMaxPiece) {
      std::string_view after = reader_.peek();
      if (after.empty()) {
        met_end_ = true;
        if (reader_.error() != 0) return false;
      } else if (after[0] == '\n') {
        reader_.consume(1);
      } else {
        long_line_ = true;
      }
      *piece = cut_at_zero(std::string_view(piece_.data(), have));
      return true;
    }
  }
}

bool LineOutput::truncate_now() {
  truncate_pending_ = false;
  if (::ftruncate(fd_, 0) != 0) return false;
  return true;
}

bool LineOutput::finish() {
  if (truncate_pending_ && !truncate_now()) return false;
  return writer_.flush();
}

namespace {

// Line records of one group (a length byte, then the text) in large
// blocks, kept from group to group so a run allocates only while its first
// group grows. A record is named by a 32-bit reference, block and offset,
// which keeps the sort entries small.
class Arena {
 public:
  static constexpr unsigned kBlockBits = 20;
  static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;

  /// Makes room for `n` contiguous bytes; false when memory is refused.
  bool reserve(std::size_t n) {
    if (!blocks_.empty() && kBlock - used_ >= n) return true;
    std::size_t next = blocks_.empty() ? 0 : current_ + 1;
    if (next == blocks_.size()) {
      try {
        blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(kBlock));
        bases_.push_back(blocks_.back().get());
      } catch (const std::bad_alloc&) {
        if (blocks_.size() > bases_.size()) blocks_.pop_back();
        return false;
      }
    }
    current_ = next;
    used_ = 0;
    return true;
  }
  std::uint32_t put(std::string_view text) {
    unsigned char* rec = bases_[current_] + used_;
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
  std::size_t bytes_in_use() const { return blocks_.empty() ? 0 : (current_ + 1) * kBlock; }
  void reset() {
    current_ = 0;
    used_ = 0;
  }

 private:
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
  std::vector<unsigned char*> bases_;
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
// allocation is refused.
class GroupMemory {
 public:
  explicit GroupMemory(const PassContext& ctx)
      : budget_(ctx.memory_budget),
        chunk_bytes_(ctx.chunk_mark + kMaxPiece + 8),
        chunk_entries_(ctx.chunk_mark / 4 + 2) {
    // The reading pass told how many lines there are and how long they are
    // on average; reserving for them at once spares the copies of growing.
    std::uint64_t lines = ctx.counters.total_lines;
    std::uint64_t per_line = sizeof(Entry) + 1 + (lines ? ctx.source_size / lines : 0);
    std::uint64_t want = std::min<std::uint64_t>(lines, budget_ / per_line) + chunk_entries_;
    try {
      entries.reserve(want);
    } catch (const std::bad_alloc&) {
      entries.reserve(chunk_entries_);
    }
    if (!arena.reserve(chunk_bytes_)) throw std::bad_alloc();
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
    arena.reserve(chunk_bytes_);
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
  GroupPasses(const PassContext& ctx, LineSource& source)
      : ctx_(ctx), source_(source), memory_(ctx), by_order_{&ctx.order, &memory_.arena},
        descending_(ctx.order.descending()) {}

  /// Pass 1: reads chunks into the group until it is full or the input
  /// ends. False on a read failure.
  bool build_group();
  /// Pass 2: writes the group in order. False on a write failure.
  bool merge_group(LineOutput& out);
  void show_pass1() {
    const Counters& c = ctx_.counters;
    ctx_.progress.show(1, c.taken, c.total_lines, c.kept, c.bytes_kept);
  }

 private:
  /// Sorts a chunk and drops repeated lines; returns the kept text bytes.
  std::size_t sort_chunk(std::size_t first);

  const PassContext& ctx_;
  LineSource& source_;
  GroupMemory memory_;
  ByOrder by_order_;
  bool descending_;
};

bool GroupPasses::build_group() {
  std::vector<Entry>& entries = memory_.entries;
  Counters& c = ctx_.counters;
  for (std::size_t runs = 1;; ++runs) {
    const std::size_t first = entries.size();
    std::size_t offset = 0, text_bytes = 0;
    std::string_view piece;
    while (offset <= ctx_.chunk_mark && source_.next(&piece)) {
      text_bytes += piece.size();
      entries.push_back({static_cast<std::uint32_t>(ctx_.order.key_prefix(piece) >> 32),
                         memory_.arena.put(piece)});
      offset += piece.size() + 4;
    }
    if (source_.error() != 0) return false;
    c.taken += entries.size() - first;
    if (ctx_.delete_same) text_bytes = sort_chunk(first);
    c.kept += entries.size() - first;
    c.bytes_kept += text_bytes + 2 * (entries.size() - first);
    if (ctx_.progress.due()) show_pass1();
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
  Counters& c = ctx_.counters;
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
    if (!ctx_.delete_same || !last || !same_text(last, rec)) {
      last = rec;
      if (!out.write_line(std::string_view(reinterpret_cast<const char*>(rec + 1), rec[0])))
        return false;
      ++c.written;
    }
    ++c.merged;
    if ((i & 0xFFF) == 0xFFF && ctx_.progress.due())
      ctx_.progress.show(2, c.merged, c.expected, c.written, out.position());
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

GroupsResult run_groups(const PassContext& ctx, LineSource& source, LineOutput& dest,
                        LineOutput& tmp, const SegmentSink& segment_end) {
  Counters& c = ctx.counters;
  GroupPasses passes(ctx, source);
  LineOutput* out = &dest;
  while (!source.exhausted()) {
    passes.show_pass1();
    if (!passes.build_group()) {
      ctx.console.text("\n");
      ctx.console.system_error(ctx.source_name, source.error());
      return GroupsResult::kFailed;
    }
    passes.show_pass1();
    if (source.exhausted()) ctx.console.text(kDone);
    if (!ctx.progress.multi && !source.exhausted()) {
      ctx.progress.multi = true;
      out = &tmp;
    }
    c.expected = expected_records(c);
    ctx.progress.show(2, c.merged, c.expected, c.written, out->position());
    if (!passes.merge_group(*out)) {
      ctx.console.printf(kCantWrite, out->name().c_str());
      return GroupsResult::kFailed;
    }
    if (ctx.progress.multi && !segment_end(out->position())) return GroupsResult::kFailed;
  }
  ctx.progress.show(2, c.merged, c.expected, c.written, out->position());
  ctx.console.text(kDone);
  return GroupsResult::kDone;
}

}  // namespace linord
