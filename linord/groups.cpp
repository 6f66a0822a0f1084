#include "linord/groups.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "cli/copy_bytes.h"
#include "linord/arena.h"
#include "linord/budget.h"
#include "linord/entry_sort.h"

namespace linord {
namespace {

// A group of fewer entries is sorted in one piece before it is written.
constexpr std::ptrdiff_t kSplitGroup = std::ptrdiff_t{1} << 14;
// The progress line may be redrawn after every this many merged records.
constexpr std::uint64_t kProgressStep = 0x1000;

// The output bytes of a group's buckets, built by the thread that sorted
// each bucket while its records are still in that thread's cache, so that
// the writer only hands whole buffers to the file. Each bucket's bytes are
// what writing its lines one by one would give: every kept line's text and
// CR LF, each line once under /D. Equal lines always share a bucket (the
// buckets follow their first key bytes), so a bucket drops its repeats on
// its own. A few buffers serve the buckets in turn and are kept from bucket
// to bucket; a bucket whose bytes would not fit the limit, or whose memory
// is refused, is left unbuilt and the writer reads its records instead.
class BucketBytes final : public BucketSort::Finish {
 public:
  /// Buckets built at most: the one being written and those after it.
  /// Buckets are small (see BucketSort::kFine), so several keep the
  /// sorting threads from waiting on the writer.
  static constexpr std::size_t kBuffers = 8;

  /// Where the progress line may be redrawn within a bucket: after its
  /// first `merged` records, `written` of them written, `offset` bytes.
  struct Mark {
    std::size_t offset;
    std::uint64_t merged;
    std::uint64_t written;
  };
  /// Where a class of lines begins within a bucket.
  struct ClassStart {
    unsigned rank;
    std::size_t offset;
  };
  struct Built {
    std::string_view bytes;
    std::span<const Mark> marks;
    std::span<const ClassStart> classes;
    std::uint64_t written;
  };

  /// `merged_before` records were merged before the group's first entry
  /// `group_first`; `limit` bytes at most for each bucket.
  BucketBytes(const Arena& arena, const Order& order, bool delete_same, bool note_classes,
              std::uint64_t merged_before, const Entry* group_first, std::size_t limit,
              std::size_t bytes_per_line)
      : arena_(arena),
        order_(order),
        delete_same_(delete_same),
        note_classes_(note_classes),
        merged_before_(merged_before),
        group_first_(group_first),
        limit_(limit),
        bytes_per_line_(bytes_per_line) {}

  void finish(std::size_t i, const BucketSort::Bucket& bucket) override;
  /// Bucket `i` as built, once it is ready; nullopt when it was not built.
  std::optional<Built> built(std::size_t i) const {
    const Buffer& b = buffers_[i % kBuffers];
    if (b.bucket != i || b.refused) return std::nullopt;
    return Built{{b.bytes.get(), b.size}, b.marks, b.classes, b.written};
  }

 private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  // Each on cache lines of its own: two threads fill two of them at once.
  struct alignas(kCacheLine) Buffer {
    std::size_t bucket = static_cast<std::size_t>(-1);
    bool refused = false;
    std::unique_ptr<char, Free> bytes;
    std::size_t capacity = 0;
    std::size_t size = 0;
    std::vector<Mark> marks;
    std::vector<ClassStart> classes;
    std::uint64_t written = 0;
    const unsigned char* last = nullptr;  // the last line kept, for /D
    unsigned rank = SegmentClasses::kClasses;
  };
  // Makes room for `more` bytes after the buffer's end; false when the
  // limit or the memory refuses it.
  bool grow(Buffer& b, std::size_t more) const;
  bool begin(Buffer& b, std::size_t i, std::size_t entries) const;

  const Arena& arena_;
  const Order& order_;
  const bool delete_same_;
  const bool note_classes_;
  const std::uint64_t merged_before_;
  const Entry* const group_first_;
  const std::size_t limit_;
  const std::size_t bytes_per_line_;
  std::array<Buffer, kBuffers> buffers_;
};

bool BucketBytes::grow(Buffer& b, std::size_t more) const {
  if (b.capacity - b.size >= more) return true;
  if (more > limit_ - b.size) return false;
  const std::size_t want = std::min(limit_, std::max(b.size + more, b.capacity + b.capacity / 2));
  // A large block moves by remapping its pages rather than by a copy.
  char* p = static_cast<char*>(std::realloc(b.bytes.get(), want));
  if (!p) return false;
  (void)b.bytes.release();
  b.bytes.reset(p);
  b.capacity = want;
  // Written and read in order, but a few MiB each: huge pages spare the
  // address translation a miss every 4 KiB.
  prefer_huge_pages(p, want);
  return true;
}

bool BucketBytes::begin(Buffer& b, std::size_t i, std::size_t entries) const {
  b.bucket = i;
  b.refused = true;
  b.size = 0;
  b.written = 0;
  b.last = nullptr;
  b.rank = SegmentClasses::kClasses;
  b.marks.clear();
  b.classes.clear();
  // Lines are mostly near the group's mean; a bucket of longer ones grows.
  // One that would not fit with lines of that mean is left alone at once,
  // before it takes the memory.
  if (entries > limit_ / bytes_per_line_ || !grow(b, entries * bytes_per_line_)) return false;
  if (!try_memory([&] {
        b.marks.reserve(entries / kProgressStep + 2);
        if (note_classes_) b.classes.reserve(16);
      }))
    return false;
  b.refused = false;
  return true;
}

void BucketBytes::finish(std::size_t i, const BucketSort::Bucket& bucket) {
  Buffer& b = buffers_[i % kBuffers];
  const Entry* const first = bucket.first;
  const Entry* const last = bucket.last;
  if (!begin(b, i, static_cast<std::size_t>(last - first))) return;
  const auto index_of = [this](const Entry* e) {
    return static_cast<std::uint64_t>(e - group_first_);
  };
  const std::uint64_t bucket_start = index_of(bucket.first);
  const Entry* e = first;
  while (e != last) {
    // A text takes at most kMaxPiece bytes and its line end two more.
    constexpr std::size_t kLine = kMaxPiece + 2;
    std::size_t run =
        std::min<std::size_t>(static_cast<std::size_t>(last - e), (b.capacity - b.size) / kLine);
    if (run == 0) {
      const std::size_t rest = static_cast<std::size_t>(last - e) + 1;
      if (!grow(b, std::max(kLine, std::min(rest * bytes_per_line_, limit_ - b.size)))) {
        b.refused = true;
        return;
      }
      continue;
    }
    char* out = b.bytes.get();
    for (const Entry* end = e + run; e != end; ++e) {
      // A text often spans two cache lines, and the sort read only its
      // first: its length, read a little ahead, tells where it ends.
      if (last - e > 2 * kAhead) __builtin_prefetch(arena_.record(e[2 * kAhead].ref));
      if (last - e > kAhead) {
        const unsigned char* ahead = arena_.record(e[kAhead].ref);
        __builtin_prefetch(ahead + ahead[0]);
      }
      const unsigned char* rec = arena_.record(e->ref);
      if (!delete_same_ || !b.last || !same_text(b.last, rec)) {
        b.last = rec;
        const std::size_t len = rec[0];
        if (note_classes_) {
          const unsigned rank =
              order_.first_rank(std::string_view(reinterpret_cast<const char*>(rec + 1), len));
          if (rank != b.rank) {
            b.rank = rank;
            if (!try_memory([&] { b.classes.push_back({rank, b.size}); })) {
              b.refused = true;
              return;
            }
          }
        }
        cli::copy_bytes(out + b.size, rec + 1, len);
        out[b.size + len] = '\r';
        out[b.size + len + 1] = '\n';
        b.size += len + 2;
        ++b.written;
      }
      const std::uint64_t merged = index_of(e) + 1 - bucket_start;
      if (((merged_before_ + bucket_start + merged) & (kProgressStep - 1)) == 0)
        b.marks.push_back({b.size, merged, b.written});
    }
  }
}

class GroupPasses {
 public:
  GroupPasses(const PassSettings& settings, RunState& state, LineSource& source)
      : settings_(settings),
        state_(state),
        source_(source),
        memory_(settings.memory_budget, settings.chunk_mark, settings.source_size,
                state.counters.total_lines, settings.threads),
        sort_(settings.order, memory_.arena) {
    // A chunk's records take 4 bytes or more of its mark each. Without the
    // table, repeats are found by sorting each chunk.
    if (settings.delete_same)
      try_memory([this] { seen_.resize(std::bit_ceil(2 * (settings_.chunk_mark / 4 + 2))); });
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
  /// Sorts the group and writes it; false on a write failure.
  bool write_group(LineOutput& out, SegmentClasses* classes);
  /// Writes sorted entries, each line once under /D; false on a write
  /// failure.
  bool write_sorted(const Entry* first, const Entry* last, LineOutput& out,
                    const unsigned char** last_written, SegmentClasses* classes);
  /// Writes a bucket whose bytes are built, with the same counts and
  /// progress lines; false on a write failure.
  bool write_built(const BucketBytes::Built& built, std::size_t entries, LineOutput& out,
                   SegmentClasses* classes);
  /// The most bytes one bucket's output may take when built ahead.
  std::size_t bucket_output_limit() const;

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
      entries.push_back({key16(settings_.order, piece, 0), memory_.arena.put(piece)});
      offset += piece.size() + 4;
    }
    if (source_.error() != 0) return false;
    c.taken += entries.size() - first;
    if (settings_.delete_same) text_bytes = drop_repeats(first);
    c.kept += entries.size() - first;
    c.bytes_kept += text_bytes + 2 * (entries.size() - first);
    if (state_.progress.due()) show_pass1();
    if (source_.exhausted() || runs >= kMaxRunsPerGroup || !memory_.room_for_chunk()) {
      memory_.stop_touching_ahead();
      return true;
    }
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
  // The sort's helper thread, if any, has been joined by the time the
  // group's memory is given back.
  const bool ok = write_group(out, classes);
  memory_.reset();
  return ok;
}

bool GroupPasses::write_group(LineOutput& out, SegmentClasses* classes) {
  Entry* first = memory_.entries.data();
  Entry* last = first + memory_.entries.size();
  const unsigned char* last_written = nullptr;
  // Sorting the whole group writes what merging its sorted chunks would:
  // only identical lines compare equal. So the group may just as well be
  // sorted bucket by bucket, two at a time, while the sorted ones are
  // written.
  if (last - first >= kSplitGroup) {
    const Counters& c = state_.counters;
    const std::size_t bytes_per_line =
        c.kept == 0 ? kMaxPiece + 2 : static_cast<std::size_t>(c.bytes_kept / c.kept) + 2;
    // Declared first, so that the sort's helper is joined before the
    // buffers it fills go.
    BucketBytes bytes(memory_.arena, settings_.order, settings_.delete_same, classes != nullptr,
                      c.merged, first, bucket_output_limit(), bytes_per_line);
    BucketSort buckets(sort_);
    if (buckets.split(first, last, true)) {
      buckets.start_helper(settings_.threads, &bytes, BucketBytes::kBuffers);
      for (std::size_t i = 0; i < buckets.size(); ++i) {
        const BucketSort::Bucket& b = buckets.ready(i);
        const auto entries = static_cast<std::size_t>(b.last - b.first);
        if (const auto built = bytes.built(i)) {
          if (!write_built(*built, entries, out, classes)) return false;
        } else if (!write_sorted(b.first, b.last, out, &last_written, classes)) {
          return false;
        }
      }
      return true;
    }
  }
  sort_.sort(first, last);
  return write_sorted(first, last, out, &last_written, classes);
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
    if ((++c.merged & (kProgressStep - 1)) == 0 && state_.progress.due())
      state_.progress.show(2, c.merged, c.expected, c.written, out.position());
  }
  return true;
}

bool GroupPasses::write_built(const BucketBytes::Built& built, std::size_t entries, LineOutput& out,
                              SegmentClasses* classes) {
  Counters& c = state_.counters;
  if (classes)
    for (const BucketBytes::ClassStart& s : built.classes)
      classes->line(s.rank, out.position() + s.offset);
  // The bytes reach the output up to a record after which the progress
  // line is redrawn, so that it shows what it would after that record.
  std::size_t from = 0;
  for (const BucketBytes::Mark& m : built.marks) {
    if (!state_.progress.due()) continue;
    if (!out.write_lines(built.bytes.substr(from, m.offset - from))) return false;
    from = m.offset;
    state_.progress.show(2, c.merged + m.merged, c.expected, c.written + m.written, out.position());
  }
  if (!out.write_lines(built.bytes.substr(from))) return false;
  c.merged += entries;
  c.written += built.written;
  return true;
}

std::size_t GroupPasses::bucket_output_limit() const {
  // All buffers together take a small share of the group's memory, a
  // sixty-fourth of its records, or 64 KiB each where that is less: room
  // for buckets many times the mean. A larger one (lines with a long
  // common start) is written from its records.
  const std::uint64_t group = memory_.arena.bytes_in_use();
  const std::uint64_t share =
      std::min(group / (64 * BucketBytes::kBuffers), settings_.memory_budget / 16);
  const auto limit = static_cast<std::size_t>(std::max<std::uint64_t>(share, 64 << 10));
  return std::min(limit, settings_.bucket_output_limit);
}

// Scales the share of lines that survived /D so far to the whole input.
std::uint64_t expected_records(const Counters& c) {
  if (c.taken == 0) return 0;
  unsigned s1 = c.total_lines > 65535 ? 8 : 0;
  unsigned s2 = c.kept > 65535 ? 8 : 0;
  return ((c.total_lines >> s1) * (c.kept >> s2) / c.taken) << (s1 + s2);
}

}  // namespace

GroupsOutcome run_groups(const PassSettings& settings, RunState& state, LineSource& source,
                         LineOutput& dest, const SpillTarget& spill, const SegmentSink& segment_end,
                         SegmentClasses* classes) {
  Counters& c = state.counters;
  GroupPasses passes(settings, state, source);
  if (!passes.holds_a_chunk()) return {{Failure::kMemory, {}, 0}, false};
  GroupsOutcome result;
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
      // Only now is it known that the lines need the work files.
      out = spill(&result.outcome);
      if (out == nullptr) return result;
      result.spilled = true;
      state.progress.count_three_passes();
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
