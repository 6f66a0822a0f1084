/*
 * Runs one k-way merge for pass 3. allocate() must run first: it carves one buffer into a slice
 * per span and sets up a reader on each. merge() drives run(), which fills the heap with each
 * segment's first line, then keeps writing the top head, advancing that segment and restoring the
 * heap. write() drops repeats under delete_same, and result() turns the ending into a reportable
 * outcome.
 */
#include "linord/merge.h"

#include <algorithm>

#include "linord/budget.h"

namespace linord {

bool SegmentMerge::allocate(int fd, const std::vector<Span>& spans, std::uint64_t budget) {
  // Together the buffers keep within the budget unless the segments are
  // very many.
  const std::size_t count = std::max<std::size_t>(spans.size(), 1);
  // For example, a budget of 1 MiB over 3 spans gives 349525 bytes each, while a budget of 1 over
  // 2 spans gives 0, raised to 512.
  std::size_t slice = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(budget / count, kMinSegmentBuffer, kMaxSegmentBuffer));
  while (!try_memory([&] {
    buffer_.resize(slice * spans.size());
    segments_.reserve(spans.size());
    prefixes_.resize(spans.size());
    heap_.reserve(spans.size());
    last_.reserve(kMaxPiece + 1);
  })) {
    // Each failed allocation halves the slice, never below 512; a failure at 512 gives up.
    if (slice == kMinSegmentBuffer) return false;
    slice = std::max(slice / 2, kMinSegmentBuffer);
  }
  for (std::size_t s = 0; s < spans.size(); ++s)
    segments_.emplace_back(fd, spans[s].begin, spans[s].end, buffer_.data() + s * slice, slice,
                           settings_.give_back_work_file);
  return true;
}

bool SegmentMerge::write(std::string_view line) {
  // wrote_any_ keeps an empty first line from matching the still-empty last_.
  if (settings_.delete_same && wrote_any_ && line == last_) return true;
  if (settings_.delete_same) last_.assign(line);
  wrote_any_ = true;
  ++written_;
  return out_.write_line(line);
}

MergeEnd SegmentMerge::merge(Progress* progress, std::uint64_t lines_in_tmp, Shared& shared) {
  MergeEnd end = run(progress, lines_in_tmp, shared);
  // Setting stop makes the other merge break off at its next check.
  if (end.failure != Failure::kNone) shared.stop.store(true, std::memory_order_relaxed);
  if (!progress) shared.publish(end.taken, written_, out_.position());
  return end;
}

MergeOutcome SegmentMerge::result(const MergeEnd& end) const {
  MergeOutcome result;
  result.taken = end.taken;
  result.written = end.written;
  // A read failure names the work file and a write failure names the output; without a failure the
  // outcome stays the default.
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
    // Empty segments never enter the heap.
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
    // The top segment's head changed, so it sinks; an exhausted segment leaves the heap.
    if (has_line)
      heap_.sift_down();
    else
      heap_.pop();
    // Stop and progress are checked every 4096 lines taken, for example at 4096 and 8192.
    if ((taken & 0xFFF) != 0) continue;
    if (shared.stop.load(std::memory_order_relaxed)) break;
    if (!progress) {
      shared.publish(taken, written_, out_.position());
    } else if (progress->due()) {
      // The progress line adds this merge's counts to those the other merge published.
      progress->show(3, taken + shared.taken.load(std::memory_order_relaxed), lines_in_tmp,
                     written_ + shared.written.load(std::memory_order_relaxed),
                     out_.position() + shared.bytes.load(std::memory_order_relaxed));
    }
  }
  result.written = written_;
  return result;
}

}  // namespace linord
