/*
 * Notes class starts per segment as rows of kClasses + 1 offsets in one flat vector: begin_segment
 * adds a row filled with the segment's start, and enter fills the classes it passes. Any failure
 * frees the rows for good.
 */
#include "linord/passes.h"

#include <algorithm>

namespace linord {

void SegmentClasses::begin_segment(std::uint64_t position) {
  if (!usable_) return;
  if (segments() == kMaxSegments) {
    usable_ = false;
  } else {
    usable_ = try_memory([&] { starts_.resize(starts_.size() + kClasses + 1, position); });
  }
  if (!usable_) std::vector<std::uint64_t>().swap(starts_);
  rank_ = 0;
}

void SegmentClasses::enter(unsigned rank, std::uint64_t position) {
  if (!usable_) return;
  if (rank < rank_) {  // sorted lines never go back to a lower class
    usable_ = false;
    std::vector<std::uint64_t>().swap(starts_);
    return;
  }
  std::uint64_t* segment = starts_.data() + starts_.size() - (kClasses + 1);
  // Classes skipped between rank_ and rank begin here as well; for example, a jump from 'a' to 'c'
  // gives 'b' this position too.
  std::fill(segment + rank_ + 1, segment + rank + 1, position);
  rank_ = rank;
}

}  // namespace linord
