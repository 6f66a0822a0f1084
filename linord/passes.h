// Passes 1 and 2 of LINORD: groups of sorted chunks built within a memory
// budget and merged into the output, which is the destination when the
// first group meets the end of the input and the work file otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "linord/lines.h"
#include "linord/order.h"
#include "linord/outcome.h"
#include "linord/progress.h"

namespace linord {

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
  std::uint64_t source_size = 0;    // bytes of the source, for sizing the first reservation
  std::string source_name;          // for a read failure's message
};

/// Where each class of lines (Order::first_rank) begins in each segment of
/// the work file, noted by pass 2 as it writes, so that pass 3 can merge
/// the lower and the upper classes at the same time, each into its own
/// part of the destination. Gives up (usable() false) when it cannot have
/// its memory, the segments are too many, or the classes come out of
/// order.
class SegmentClasses {
 public:
  static constexpr unsigned kClasses = 256;
  // 2 KiB of notes a segment: past this many the notes would take memory
  // the groups may need.
  static constexpr std::size_t kMaxSegments = 1024;

  /// A segment begins at `position`.
  void begin_segment(std::uint64_t position);
  /// The next line, written at `position`, is of class `rank`.
  void line(unsigned rank, std::uint64_t position) {
    if (rank != rank_) enter(rank, position);
  }
  /// The segment ends at `position`.
  void end_segment(std::uint64_t position) { enter(kClasses, position); }

  bool usable() const { return usable_; }
  std::size_t segments() const { return starts_.size() / (kClasses + 1); }
  /// Where class `rank` begins in segment `s`; class kClasses is the
  /// segment's end.
  std::uint64_t start(std::size_t s, unsigned rank) const { return starts_[s * (kClasses + 1) + rank]; }

 private:
  void enter(unsigned rank, std::uint64_t position);
  std::vector<std::uint64_t> starts_;
  unsigned rank_ = 0;
  bool usable_ = true;
};

/// CPUs this process may run on; 1 when that cannot be learned.
unsigned usable_cpus();

/// Whether the third pass may merge the lower and the upper classes at
/// once: the classes decide the order only without a sort column, under
/// /D a repeat must meet its copy within one merge, and it takes a second
/// CPU.
bool classes_split_third_pass(const PassSettings& settings);

/// Notes each group's end position in the work files; 0 or the errno.
using SegmentSink = std::function<int(std::uint64_t end)>;

struct GroupsResult {
  Outcome outcome;
  bool spilled = false;  // the groups went to `tmp`, one segment each
};

/// Passes 1 and 2 over the whole source, up to the last group's merge.
/// `dest` receives a single group; `tmp` every group once the first one
/// ends before the end of the input, with `segment_end` told each group's
/// end, and `classes` (when given) where each class of each group begins.
/// The closing pass-2 line is left to the caller, which shows it once the
/// output is safely written.
GroupsResult run_groups(const PassSettings& settings, RunState& state, LineSource& source,
                        LineOutput& dest, LineOutput& tmp, const SegmentSink& segment_end,
                        SegmentClasses* classes = nullptr);

}  // namespace linord
