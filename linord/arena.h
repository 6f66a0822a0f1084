// The memory of one group of LINORD's passes 1 and 2: the line records in
// large blocks (the arena) and the sort entries that name them. Both are
// kept from group to group, so a run allocates only while its first group
// grows; a group ends when the next chunk might not fit the budget or an
// allocation is refused, and nothing here throws.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/copy_bytes.h"
#include "cli/helper_thread.h"
#include "linord/lines.h"

namespace linord {

/// Sorting and writing visit the records all over the arena; asking for
/// them this many entries ahead hides most of the cache misses.
inline constexpr std::ptrdiff_t kAhead = 16;

/// The sizes of a page and of a huge page on the machines this is built
/// for.
inline constexpr std::size_t kPage = 4096;
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;
/// Asks the system to back the huge-page aligned part of `at`..`at + n`
/// with huge pages: fewer page faults, and fewer misses of the address
/// translation cache where that memory is read in random order. A hint
/// only: where the system declines, nothing changes.
void prefer_huge_pages(void* at, std::size_t n);

/// Line records (a length byte, then the text) in large blocks. A record
/// is named by a 32-bit reference, block and offset, which keeps the sort
/// entries small.
class Arena {
 public:
  static constexpr unsigned kBlockBits = 20;
  static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;
  static constexpr std::size_t kMaxBlocks = std::size_t{1} << (32 - kBlockBits);
  /// Blocks are carved from regions this large. Small next to a group, so
  /// that the region not yet used, which the budget does not count, stays
  /// a small share of it.
  static constexpr std::size_t kRegion = 4 * kHugePage;

  /// Makes room for `n` contiguous bytes (n <= kBlock); false when memory
  /// is refused. Where a whole block is refused a smaller one may still
  /// hold the next chunk, so tight memory gives smaller groups.
  bool reserve(std::size_t n);
  std::uint32_t put(std::string_view text) {
    unsigned char* rec = bases_[current_] + used_;
    rec[0] = static_cast<unsigned char>(text.size());
    cli::copy_bytes(rec + 1, text.data(), text.size());
    auto ref = static_cast<std::uint32_t>(current_ << kBlockBits | used_);
    used_ += text.size() + 1;
    return ref;
  }
  const unsigned char* record(std::uint32_t ref) const {
    return bases_[ref >> kBlockBits] + (ref & (kBlock - 1));
  }
  std::string_view text(std::uint32_t ref) const {
    const unsigned char* rec = record(ref);
    return std::string_view(reinterpret_cast<const char*>(rec + 1), rec[0]);
  }
  std::uint64_t bytes_in_use() const;
  /// Whether blocks mapped from now on ask for huge pages.
  void use_huge_pages(bool on) { huge_pages_ = on; }
  /// Maps room for `bytes` of blocks at once, where the blocks are carved
  /// from next, so that another thread can touch its pages ahead of the
  /// records. Returns where that room begins, or null where the system
  /// declines (blocks then come region by region as before).
  unsigned char* map_ahead(std::size_t bytes);
  void reset() {
    current_ = 0;
    used_ = 0;
  }

 private:
  bool add_block(std::size_t n);
  // Maps a huge-page aligned region of `size` bytes (a multiple of the
  // huge page) and carves blocks from it next; false when refused.
  bool map_region(std::size_t size);
  // A whole block carved from the current region; null when none is left
  // and no new region can be mapped.
  unsigned char* block_from_region();

  // Memory mapped for blocks in large, huge-page aligned regions: sorting
  // and writing read the records in random order, and with 4 KiB pages
  // nearly every such read would also miss the address translation cache.
  struct Region {
    void* at = nullptr;
    std::size_t size = 0;
    Region(void* a, std::size_t s) : at(a), size(s) {}
    Region(Region&& r) noexcept : at(std::exchange(r.at, nullptr)), size(r.size) {}
    Region& operator=(Region&&) = delete;
    ~Region();
  };
  std::vector<Region> regions_;
  std::size_t region_used_ = 0;  // of the last region
  bool huge_pages_ = true;
  // Blocks that did not come from a region (memory too tight for one).
  std::vector<std::unique_ptr<unsigned char[]>> own_blocks_;
  std::vector<unsigned char*> bases_;
  std::vector<std::size_t> sizes_;
  std::size_t current_ = 0;
  std::size_t used_ = 0;
};

/// A line kept in memory: two bytes of its primary key, from wherever the
/// sort has got to (the first two while the group is read), and its
/// record. Packed into six bytes, since for short lines the entries are a
/// large share of what a group holds.
struct __attribute__((packed, aligned(2))) Entry {
  std::uint16_t prefix;
  std::uint32_t ref;
};
static_assert(sizeof(Entry) == 6);

/// Whether two records hold the same text.
inline bool same_text(const unsigned char* a, const unsigned char* b) {
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

/// The records of one group and the entries that sort them, within
/// `budget` bytes.
class GroupMemory {
 public:
  /// Groups that may grow to this size keep their memory in huge pages.
  static constexpr std::uint64_t kHugePagesFrom = std::uint64_t{128} << 20;
  /// `source_size` and `total_lines` come from the reading pass, so the
  /// entries can be reserved for the whole input (or the budget) at once.
  /// With `threads` of 2 or more, a large group that will hold the whole
  /// input has its pages touched ahead on a second thread while the group
  /// is read (see TouchAhead).
  GroupMemory(std::uint64_t budget, std::size_t chunk_mark, std::uint64_t source_size,
              std::uint64_t total_lines, unsigned threads = 1);
  GroupMemory(const GroupMemory&) = delete;
  GroupMemory& operator=(const GroupMemory&) = delete;

  /// Room for at least one chunk: without it no group can be built.
  bool holds_a_chunk() const {
    return arena.bytes_in_use() >= chunk_bytes_ && entries.capacity() >= chunk_entries_;
  }
  /// Makes room for one more chunk; false when the group is full.
  bool room_for_chunk();
  /// Ends the touching ahead, if any: once the group is read, the second
  /// thread is the sort's.
  void stop_touching_ahead() {
    touch_stop_.store(true, std::memory_order_relaxed);
    toucher_.join();
  }
  void reset() {
    entries.clear();
    arena.reset();
  }

  Arena arena;
  std::vector<Entry> entries;

 private:
  // The entries of the next chunk, as far as they are reserved.
  void populate_entries();
  std::uint64_t in_use(std::size_t entry_capacity) const {
    return arena.bytes_in_use() + entry_capacity * sizeof(Entry);
  }
  // The first touch of fresh memory costs a page fault and a page of
  // zeros, and on a virtual machine often a fault of the host too: for a
  // group of gigabytes that is seconds, which the reading thread would
  // spend alone. So a second thread touches the pages the whole input
  // will take, from the far end, while the reader fills them from the
  // near end; where they meet, each finds the other's pages in place.
  struct TouchAhead {
    struct Range {
      unsigned char* at = nullptr;
      std::size_t bytes = 0;
    };
    Range ranges[2];
    const std::atomic<bool>* stop = nullptr;
    void operator()() const;
  };
  void touch_ahead(unsigned char* arena_at, std::size_t arena_bytes, std::uint64_t lines);

  std::uint64_t budget_;
  std::size_t chunk_bytes_;
  std::size_t chunk_entries_;
  bool huge_pages_;
  std::atomic<bool> touch_stop_{false};
  TouchAhead touch_;
  // Last: joined before the memory it touches goes.
  cli::HelperThread toucher_{touch_stop_, std::size_t{64} << 10};
};

}  // namespace linord
