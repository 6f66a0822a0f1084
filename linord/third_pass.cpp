/*
 * Reads the segment ends, reopens the work file that holds the segments, and tries the split plan
 * first. Only when no plan is made, or the split merge returns no outcome, does it build one span
 * per segment and run a single merge over them within the memory budget.
 */
#include "linord/third_pass.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "linord/budget.h"
#include "linord/split.h"

namespace linord {

MergeOutcome merge_segments(const PassSettings& settings, RunState& state, const WorkFiles& work,
                            LineOutput& dest, const SegmentClasses* classes) {
  // The lines pass 2 wrote are the lines in the work file: the 100 % mark.
  const std::uint64_t lines_in_tmp = state.counters.written;
  MergeOutcome result;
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
    if (std::optional<MergeOutcome> split =
            split_merge(settings, state, tmp.fd(), plan, lines_in_tmp, dest))
      return *split;
  }
  std::vector<Span> spans;
  if (!try_memory([&] { spans.reserve(ends.size()); })) {
    result.outcome = {Failure::kMemory, {}, 0};
    return result;
  }
  // Each span runs from the end before it to its own end, and max keeps a span from running
  // backwards: ends 10, 8, 20 give spans 0–10, 10–10 and 10–20, the middle one empty.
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
