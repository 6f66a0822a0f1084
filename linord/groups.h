// Passes 1 and 2 of LINORD: groups of sorted chunks built within a memory
// budget and merged into the output, which is the destination when the
// first group meets the end of the input and the work file otherwise.
// Also the settings every pass is given.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "linord/budget.h"
#include "linord/lines.h"
#include "linord/order.h"
#include "linord/outcome.h"
#include "linord/progress.h"

namespace linord {

class SegmentClasses;

/// A chunk takes lines while its records (text + 4 bytes each) end at or
/// below this offset.
inline constexpr std::size_t kChunkMark = 64512;
/// A group holds at most this many runs (chunks).
inline constexpr std::size_t kMaxRunsPerGroup = 131071;

/// What the passes are told, fixed for the whole run.
struct PassSettings {
  const Order& order;
  bool delete_same = false;
  std::uint64_t memory_budget = 0;  // bytes a group may hold
  std::size_t chunk_mark = kChunkMark;
  std::uint64_t source_size = 0;     // bytes of the source, for sizing the first reservation
  std::string source_name;           // for a read failure's message
  unsigned threads = usable_cpus();  // 2 or more lets sorting and the third pass use two
};

/// Notes each group's end position in the work files; 0 or the errno.
using SegmentSink = std::function<int(std::uint64_t end)>;
/// Makes the work files, called once when the first group ends before the
/// input does: the output for the segments, or nullptr with `*failure`
/// saying why they cannot be made.
using SpillTarget = std::function<LineOutput*(Outcome* failure)>;

struct GroupsResult {
  Outcome outcome;
  bool spilled = false;  // the groups went to the work file, one segment each
};

/// Passes 1 and 2 over the whole source, up to the last group's merge.
/// `dest` receives a single group; the output `spill` makes receives every
/// group once the first one ends before the end of the input, with
/// `segment_end` told each group's end, and `classes` (when given) where each class of each group
/// begins. The closing pass-2 line is left to the caller, which shows it once the output is safely
/// written.
GroupsResult run_groups(const PassSettings& settings, RunState& state, LineSource& source,
                        LineOutput& dest, const SpillTarget& spill, const SegmentSink& segment_end,
                        SegmentClasses* classes = nullptr);

}  // namespace linord
