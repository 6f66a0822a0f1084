// The split third pass of LINORD: pass 2 notes where each class of lines
// (Order::first_rank) begins in each segment of the work file, and pass 3
// then merges the lower and the upper classes at the same time, each into
// its own part of the destination, on two threads. Here is the plan that
// cuts the classes in two (the notes are in passes.h) and the run of the
// two merges.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "linord/merge.h"
#include "linord/passes.h"

namespace linord {

/// Whether the third pass may merge the lower and the upper classes at
/// once: the classes decide the order only without a sort column, under
/// /D a repeat must meet its copy within one merge, and it takes a second
/// thread.
bool classes_split_third_pass(const PassSettings& settings);

/// How a third pass splits into two merges: the lower classes of every
/// segment go to the start of the destination and the upper ones, at the
/// same time, to the place where the lower ones will end.
struct SplitPlan {
  std::vector<Span> lower, upper;
  std::uint64_t lower_bytes = 0, upper_bytes = 0;
  std::uint64_t upper_offset = 0;  // in the destination file
};

/// Cuts the classes where the two halves come closest in size; false when
/// the pass cannot split: the notes are missing or do not match the
/// segment `ends`, one half would be empty, or `dest` is no regular file
/// written from its start.
bool plan_split(const SegmentClasses* classes, const std::vector<std::uint64_t>& ends,
                const LineOutput& dest, SplitPlan* plan);

/// Pass 3 as two merges at once over the work file `tmp_fd`; nothing when
/// their buffers cannot be had, and the pass then runs as one merge. A
/// failure in either half stops the other and leaves the destination as
/// one merge would have: the start of the sorted lines.
std::optional<MergeOutcome> split_merge(const PassSettings& settings, RunState& state, int tmp_fd,
                                        const SplitPlan& plan, std::uint64_t lines_in_tmp,
                                        LineOutput& dest);

}  // namespace linord
