// What every pass of LINORD is given and shares, below the passes
// themselves: the settings fixed for the whole run, and the notes pass 2
// keeps of where each class of lines begins in each segment, which pass 3
// may use to split its merge. Every pass's header takes them from here,
// so no pass needs another pass's header for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "linord/budget.h"
#include "linord/order.h"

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
  std::uint64_t source_size = 0;     // bytes of the source, for sizing the first reservation
  std::string source_name;           // for a read failure's message
  unsigned threads = usable_cpus();  // 2 or more lets sorting and the third pass use two
  /// Bytes the output of one bucket of a group may take when it is built
  /// ahead of the writer; a larger bucket (or one whose memory is refused)
  /// is written line by line from its records. The group's size lowers it.
  std::size_t bucket_output_limit = static_cast<std::size_t>(-1);
  /// Whether the third pass may give back the parts of the work file it
  /// has merged. Not when the work file is the only copy of the lines (a
  /// source that cannot be read again), which a failed run keeps.
  bool give_back_work_file = false;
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
  std::uint64_t start(std::size_t s, unsigned rank) const {
    return starts_[s * (kClasses + 1) + rank];
  }

 private:
  void enter(unsigned rank, std::uint64_t position);
  std::vector<std::uint64_t> starts_;
  unsigned rank_ = 0;
  bool usable_ = true;
};

}  // namespace linord
