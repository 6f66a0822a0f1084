// The sort of one group's entries by the order of their lines, and the
// schedule that cuts a large group into buckets which two threads sort
// while the caller writes the ones already sorted. Used by the group
// passes; the result is the order of compare_lines alone.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "linord/arena.h"
#include "cli/helper_thread.h"
#include "linord/order.h"

namespace linord {

/// Two bytes of a line's primary key from `depth` on.
inline std::uint16_t key16(const Order& order, std::string_view text, std::size_t depth) {
  return static_cast<std::uint16_t>(order.key_prefix(text, depth) >> 48);
}

/// Sorts entries by the order of the lines: by the bytes of their primary
/// keys, two at a time, in place (an American flag sort), and buckets of
/// up to some thousands of lines by eight bytes of key each, spread by
/// those bytes one at a time and then compared, so that the comparisons
/// rarely touch the text. Where a large bucket shares two bytes, its
/// entries take the next two. The entries' prefixes are left as the sort
/// last used them.
class EntrySort {
 public:
  struct Keyed {
    std::uint64_t key;
    Entry entry;
  };

  /// Buckets no larger than this are sorted by their eight-byte keys.
  static constexpr std::size_t kSmall = 16384;
  /// Smaller runs than this are sorted by comparisons alone; larger ones
  /// are first spread by one more key byte.
  static constexpr std::size_t kSpreadSmall = 64;

  /// Where a thread sorts the keys of a bucket: two arrays of keyed
  /// entries. Each thread that sorts needs one of its own. Where memory is
  /// short it is smaller or empty, and the sort compares more instead.
  class Scratch {
   public:
    /// Room for buckets of up to `entries` entries (at most kSmall).
    explicit Scratch(std::size_t entries = kSmall);

   private:
    friend class EntrySort;
    std::unique_ptr<Keyed[]> keyed_;
    std::size_t size_ = 0;  // entries each of the two arrays holds
  };

  EntrySort(const Order& order, const Arena& arena)
      : order_(order), arena_(arena), descending_(order.descending()) {}

  /// `known` bytes of the prefixes at `depth` (0, 1 or 2) are the same in
  /// every entry of the range.
  void sort(Entry* first, Entry* last, Scratch& scratch, std::size_t depth = 0,
            int known = 0) const;
  /// The same, with scratch room of its own.
  void sort(Entry* first, Entry* last) const {
    Scratch scratch(static_cast<std::size_t>(last - first));
    sort(first, last, scratch);
  }

  /// The prefix byte at `shift` puts each entry in one of 256 buckets,
  /// which then follow one another in the output order:
  /// bounds[i]..bounds[i + 1] is the i-th of them.
  using Bounds = std::array<std::size_t, 257>;
  void partition(Entry* first, Entry* last, int shift, Bounds& bounds) const;

 private:
  void sort_small(Entry* first, Entry* last, std::size_t depth, Scratch& scratch) const;
  // Sorts `n` keyed entries of `keys` whose keys agree above bit
  // `shift` + 8, with `spare` room for as many.
  void spread(Keyed* keys, Keyed* spare, std::size_t n, int shift) const;
  // Gives every entry the two key bytes at `depth`; false when no line is
  // longer than that, so no further bytes could tell two of them apart.
  bool rekey(Entry* first, Entry* last, std::size_t depth) const;
  std::string_view text(const Entry& e) const { return arena_.text(e.ref); }
  // Whether `a` goes before `b`, given keys that agree up to the same
  // byte. Different keys decide without a look at the records.
  bool before(std::uint64_t key_a, const Entry& a, std::uint64_t key_b, const Entry& b) const {
    if (key_a != key_b) return (key_a < key_b) != descending_;
    return order_.compare_lines(text(a), text(b)) < 0;
  }

  const Order& order_;
  const Arena& arena_;
  bool descending_;
};

/// A group sorted as a list of buckets in output order, each sorted on its
/// own by whichever thread takes it first: the caller, or one helper
/// thread when the run may use two. The caller writes the buckets in order
/// as they become ready, so writing overlaps the sorting of later buckets.
/// A caller may also have each bucket finished (its output built, say) by
/// the thread that sorted it, while its records are still in that thread's
/// cache.
class BucketSort {
 public:
  struct Bucket {
    Entry* first;
    Entry* last;
    int known;  // prefix bytes the bucket's entries share
  };

  /// Takes each sorted bucket on the thread that sorted it, right after
  /// its sort. Two threads may call it at once, for different buckets.
  class Finish {
   public:
    virtual void finish(std::size_t i, const Bucket& bucket) = 0;

   protected:
    ~Finish() = default;
  };

  /// Buckets of more entries than this are split once more where the
  /// caller finishes them: then a bucket's records, just read by its sort,
  /// are still in cache when it is finished.
  static constexpr std::size_t kFine = 4096;

  explicit BucketSort(const EntrySort& sort) : sort_(sort) {}
  BucketSort(const BucketSort&) = delete;
  BucketSort& operator=(const BucketSort&) = delete;
  ~BucketSort();

  /// Splits the entries into buckets; false when the bookkeeping cannot be
  /// had, and the caller then sorts on its own. `fine` asks for buckets of
  /// at most about kFine entries, for a caller that finishes them.
  bool split(Entry* first, Entry* last, bool fine = false);
  /// Starts the helper thread when `threads` allows a second one. Without
  /// one (or when no thread can be had) the caller sorts every bucket.
  /// With `finish`, every bucket goes to it as it is sorted, and no thread
  /// sorts bucket `i` + `ahead` or later before the caller has asked for
  /// bucket `i`: what finishing builds stays bounded. `finish` must outlive
  /// this object.
  void start_helper(unsigned threads, Finish* finish = nullptr, std::size_t ahead = 1);

  std::size_t size() const { return buckets_.size(); }
  /// Bucket `i`, sorted (and finished): the caller's turn to sort one
  /// comes while it waits. Asking for it tells the threads that the caller
  /// is done with every bucket before it.
  const Bucket& ready(std::size_t i);

 private:
  // The sort nests about 21 calls deep at most, each with a few KiB of
  // bucket bounds, and a small bucket's spreading 8 more of 3 KiB each:
  // 1 MiB leaves ample room, also for the sanitizers' larger frames.
  static constexpr std::size_t kHelperStack = std::size_t{1} << 20;
  static constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

  // Sorts the next bucket nobody has taken, if it lies before `limit`;
  // false when there is none such.
  bool sort_next(EntrySort::Scratch& scratch, std::size_t limit);
  // Sorts bucket `i` and hands it to finish_, when there is one.
  void sort_bucket(std::size_t i, EntrySort::Scratch& scratch);
  // The helper's work: buckets as long as any are left and it is not
  // stopped, waiting where finishing limits how far ahead it may go.
  void help();

  const EntrySort& sort_;
  std::vector<Bucket> buckets_;
  std::unique_ptr<std::atomic<bool>[]> done_;
  std::atomic<std::size_t> next_{0};
  // Raised when the caller stops writing early: the helper then takes no
  // further bucket.
  std::atomic<bool> stop_{false};
  Finish* finish_ = nullptr;
  std::size_t ahead_ = 1;
  // The bucket the caller asked for last; changed (and waited on) only
  // while there is a finish_, and once more when the caller leaves.
  std::atomic<std::size_t> asked_{0};
  // The caller's and the helper's room for sorting buckets.
  EntrySort::Scratch caller_scratch_{0}, helper_scratch_{0};
  struct HelperJob {
    BucketSort* sort;
    void operator()() const { sort->help(); }
  } helper_job_{this};
  // Last, so that the helper is stopped and joined before the buckets go.
  cli::HelperThread helper_{stop_, kHelperStack};
};

}  // namespace linord
