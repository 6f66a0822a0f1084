#include "linord/arena.h"

#include <algorithm>

#include <sys/mman.h>
#include <unistd.h>

#include "linord/budget.h"

namespace linord {
namespace {

// Gives the pages of memory about to be written all at once: one call
// instead of a page fault for each page. Where the system cannot, the
// pages come one fault at a time as before.
void populate(void* at, std::size_t n) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(at) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(at) + n;
  ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

}  // namespace

void prefer_huge_pages(void* at, std::size_t n) {
  const auto begin = (reinterpret_cast<std::uintptr_t>(at) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(at) + n) & ~(kHugePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

bool Arena::reserve(std::size_t n) {
  if (!bases_.empty() && sizes_[current_] - used_ >= n) {
    populate(bases_[current_] + used_, n);
    return true;
  }
  std::size_t next = bases_.empty() ? 0 : current_ + 1;
  if (next == bases_.size() && !add_block(n)) return false;
  current_ = next;
  used_ = 0;
  populate(bases_[current_], n);
  return true;
}

std::uint64_t Arena::bytes_in_use() const {
  std::uint64_t sum = 0;
  for (std::size_t b = 0; b < bases_.size() && b <= current_; ++b) sum += sizes_[b];
  return sum;
}

Arena::Region::~Region() {
  if (at) ::munmap(at, size);
}

bool Arena::map_region(std::size_t size) {
  if (!try_memory([this] { regions_.reserve(regions_.size() + 1); })) return false;
  // Mapped one huge page larger, so that the region can start on a huge
  // page boundary; what lies outside it is given back at once.
  const std::size_t mapped = size + kHugePage;
  void* at = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) return false;
  const auto raw = reinterpret_cast<std::uintptr_t>(at);
  const std::uintptr_t begin = (raw + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
  if (begin != raw) ::munmap(at, begin - raw);
  if (begin + size != raw + mapped)
    ::munmap(reinterpret_cast<void*>(begin + size), raw + mapped - begin - size);
  if (huge_pages_) prefer_huge_pages(reinterpret_cast<void*>(begin), size);
  regions_.emplace_back(reinterpret_cast<void*>(begin), size);
  region_used_ = 0;
  return true;
}

unsigned char* Arena::map_ahead(std::size_t bytes) {
  const std::size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  if (size == 0 || !map_region(size)) return nullptr;
  return static_cast<unsigned char*>(regions_.back().at);
}

unsigned char* Arena::block_from_region() {
  if ((regions_.empty() || regions_.back().size - region_used_ < kBlock) && !map_region(kRegion))
    return nullptr;
  unsigned char* block = static_cast<unsigned char*>(regions_.back().at) + region_used_;
  region_used_ += kBlock;
  return block;
}

bool Arena::add_block(std::size_t n) {
  if (bases_.size() == kMaxBlocks) return false;
  if (!try_memory([this] {
        own_blocks_.reserve(own_blocks_.size() + 1);
        bases_.reserve(bases_.size() + 1);
        sizes_.reserve(bases_.size() + 1);
      }))
    return false;
  if (unsigned char* block = block_from_region()) {
    bases_.push_back(block);
    sizes_.push_back(kBlock);
    return true;
  }
  for (std::size_t size = kBlock;; size = std::max(n, size / 4)) {
    // The bookkeeping above is reserved, so only the block can be refused.
    if (try_memory([&] {
          own_blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(size));
        })) {
      bases_.push_back(own_blocks_.back().get());
      sizes_.push_back(size);
      return true;
    }
    if (size == n) return false;
  }
}

GroupMemory::GroupMemory(std::uint64_t budget, std::size_t chunk_mark, std::uint64_t source_size,
                         std::uint64_t total_lines, unsigned threads)
    : budget_(budget),
      chunk_bytes_(chunk_mark + kMaxPiece + 8),
      chunk_entries_(chunk_mark / 4 + 2),
      // The last huge page of each kind of memory is filled only in part:
      // a small group would grow by a visible share, and gains little.
      huge_pages_(std::min(source_size, budget) >= kHugePagesFrom) {
  arena.use_huge_pages(huge_pages_);
  // The reading pass told how many lines there are and how long they are
  // on average; reserving for them at once spares the copies of growing.
  std::uint64_t per_line = sizeof(Entry) + 1 + (total_lines ? source_size / total_lines : 0);
  std::uint64_t want = std::min<std::uint64_t>(total_lines, budget_ / per_line) + chunk_entries_;
  // What one chunk needs comes first, so that a large block or
  // reservation never takes the room of the smallest group.
  if (!try_memory([this] { entries.reserve(chunk_entries_); })) return;
  // A large group that holds the whole input: its records take about the
  // source's bytes (a length byte in place of each line end), and the
  // blocks leave a little unused at their ends.
  unsigned char* arena_ahead = nullptr;
  const bool whole_input = total_lines > 0 && total_lines * per_line <= budget_;
  if (threads >= 2 && huge_pages_ && whole_input)
    arena_ahead = arena.map_ahead(static_cast<std::size_t>(source_size + source_size / 8) +
                                  2 * Arena::kBlock);
  if (!arena.reserve(chunk_bytes_)) return;
  try_memory([this, want] { entries.reserve(want); });
  if (huge_pages_) prefer_huge_pages(entries.data(), entries.capacity() * sizeof(Entry));
  populate_entries();
  if (arena_ahead) touch_ahead(arena_ahead, static_cast<std::size_t>(source_size), total_lines);
}

void GroupMemory::touch_ahead(unsigned char* arena_at, std::size_t arena_bytes,
                              std::uint64_t lines) {
  // Only what the input will surely fill: the rest, if any, the reader
  // touches itself, so that no page is taken that the group never uses.
  touch_.ranges[0] = {arena_at, arena_bytes & ~(kHugePage - 1)};
  touch_.ranges[1] = {reinterpret_cast<unsigned char*>(entries.data()),
                      std::min<std::uint64_t>(lines, entries.capacity()) * sizeof(Entry)};
  touch_.stop = &touch_stop_;
  toucher_.start(touch_);
}

void GroupMemory::TouchAhead::operator()() const {
  // Steps of a huge page, from the far end of each range; the reader
  // starts at the near end.
  for (const Range& r : ranges) {
    for (std::size_t end = r.bytes; end > 0;) {
      if (stop->load(std::memory_order_relaxed)) return;
      const std::size_t step = std::min(end, kHugePage);
      populate(r.at + end - step, step);
      end -= step;
    }
  }
}

bool GroupMemory::room_for_chunk() {
  if (in_use(entries.capacity()) >= budget_) return false;
  if (entries.capacity() - entries.size() < chunk_entries_) {
    std::size_t grown =
        std::max(entries.capacity() + entries.capacity() / 2, entries.size() + chunk_entries_);
    if (in_use(grown) >= budget_) return false;
    // The entries move: nothing may touch their old place meanwhile.
    stop_touching_ahead();
    if (!try_memory([this, grown] { entries.reserve(grown); })) return false;
    if (huge_pages_) prefer_huge_pages(entries.data(), entries.capacity() * sizeof(Entry));
  }
  populate_entries();
  return arena.reserve(chunk_bytes_);
}

void GroupMemory::populate_entries() {
  const std::size_t n = std::min(chunk_entries_, entries.capacity() - entries.size());
  if (n != 0) populate(entries.data() + entries.size(), n * sizeof(Entry));
}

}  // namespace linord
