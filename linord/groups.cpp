#include "linord/groups.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <vector>

#include "linord/arena.h"
#include "linord/entry_sort.h"

namespace linord {
namespace {

// A group of fewer entries is sorted in one piece before it is written.
constexpr std::ptrdiff_t kSplitGroup = std::ptrdiff_t{1} << 14;

class GroupPasses {
 public:
  GroupPasses(const PassSettings& settings, RunState& state, LineSource& source)
      : settings_(settings),
        state_(state),
        source_(source),
        memory_(settings.memory_budget, settings.chunk_mark, settings.source_size,
                state.counters.total_lines),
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
    BucketSort buckets(sort_);
    if (buckets.split(first, last)) {
      buckets.start_helper(settings_.threads);
      for (std::size_t i = 0; i < buckets.size(); ++i) {
        const BucketSort::Bucket& b = buckets.ready(i);
        if (!write_sorted(b.first, b.last, out, &last_written, classes)) return false;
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
