// Pass 3 of LINORD as one step: it reads where the segments end and
// merges them into the destination, as two merges at once over the lower
// and the upper classes where the plan allows (split.h), else as one merge
// over every segment (merge.h).
#pragma once

#include "linord/lines.h"
#include "linord/merge.h"
#include "linord/passes.h"
#include "linord/progress.h"
#include "linord/workfiles.h"

namespace linord {

/// Pass 3: merges the segments into `dest`, with its progress lines up to
/// the last one before the closing line, which the caller shows once the
/// destination is safely written. With the segments' `classes` (noted only
/// where classes_split_third_pass holds), the lower and the upper classes
/// may be merged at once on two CPUs.
MergeOutcome merge_segments(const PassSettings& settings, RunState& state, const WorkFiles& work,
                            LineOutput& dest, const SegmentClasses* classes = nullptr);

}  // namespace linord
