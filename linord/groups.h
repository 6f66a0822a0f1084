// Passes 1 and 2 of LINORD: groups of sorted chunks built within a memory
// budget and merged into the output, which is the destination when the
// first group meets the end of the input and the work file otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "linord/lines.h"
#include "linord/outcome.h"
#include "linord/passes.h"
#include "linord/progress.h"

namespace linord {

/// Notes each group's end position in the work files; 0 or the errno.
using SegmentSink = std::function<int(std::uint64_t end)>;
/// Makes the work files, called once when the first group ends before the
/// input does: the output for the segments, or nullptr with `*failure`
/// saying why they cannot be made.
using SpillTarget = std::function<LineOutput*(Outcome* failure)>;

struct GroupsOutcome {
  Outcome outcome;
  bool spilled = false;  // the groups went to the work file, one segment each
};

/// Passes 1 and 2 over the whole source, up to the last group's merge.
/// `dest` receives a single group; the output `spill` makes receives every
/// group once the first one ends before the end of the input, with
/// `segment_end` told each group's end, and `classes` (when given) where each class of each group
/// begins. The closing pass-2 line is left to the caller, which shows it once the output is safely
/// written.
GroupsOutcome run_groups(const PassSettings& settings, RunState& state, LineSource& source,
                         LineOutput& dest, const SpillTarget& spill, const SegmentSink& segment_end,
                         SegmentClasses* classes = nullptr);

}  // namespace linord
