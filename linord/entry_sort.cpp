#include "linord/entry_sort.h"

#include <algorithm>
#include <new>

#include "linord/budget.h"
#include "linord/lines.h"

namespace linord {

void EntrySort::partition(Entry* first, Entry* last, int shift, Bounds& bounds) const {
  auto byte_of = [shift](const Entry& e) {
    return static_cast<unsigned>(e.prefix >> shift) & 0xFF;
  };
  std::array<std::size_t, 256> count{}, next{}, end{};
  for (Entry* e = first; e != last; ++e) ++count[byte_of(*e)];
  std::size_t pos = 0;
  for (int i = 0; i < 256; ++i) {
    const int k = descending_ ? 255 - i : i;
    bounds[i] = pos;
    next[k] = pos;
    pos += count[k];
    end[k] = pos;
  }
  bounds[256] = pos;
  for (int k = 0; k < 256; ++k) {
    while (next[k] < end[k]) {
      Entry v = first[next[k]];
      for (unsigned b = byte_of(v); b != static_cast<unsigned>(k); b = byte_of(v))
        std::swap(v, first[next[b]++]);
      first[next[k]++] = v;
    }
  }
}

EntrySort::Scratch::Scratch(std::size_t entries) {
  // Half of the room at least spares the smaller buckets their
  // comparisons, where all of it cannot be had.
  for (std::size_t n = std::min(entries, kSmall); n != 0; n /= 2) {
    keyed_.reset(new (std::nothrow) Keyed[2 * n]);
    if (keyed_) {
      size_ = n;
      return;
    }
  }
}

void EntrySort::sort(Entry* first, Entry* last, Scratch& scratch, std::size_t depth,
                     int known) const {
  if (!order_.keyed()) {
    std::sort(first, last, [this](const Entry& a, const Entry& b) {
      return order_.compare_lines(text(a), text(b)) < 0;
    });
    return;
  }
  // Of each partition, the largest bucket is sorted by this same call and
  // every other by a call of its own. Those hold at most half the entries
  // of the range they came from, so the calls nest at most about 21 deep
  // (2^32 entries in buckets of kSmall), however long the lines agree.
  for (;;) {
    const std::ptrdiff_t n = last - first;
    if (n <= 1) return;
    if (static_cast<std::size_t>(n) <= scratch.size_)
      return sort_small(first, last, depth, scratch);
    if (n <= 16) {
      // No room for keys: the prefixes, all from the same depth, decide
      // where they differ.
      std::sort(first, last, [this](const Entry& a, const Entry& b) {
        return before(a.prefix, a, b.prefix, b);
      });
      return;
    }
    if (known == 2) {
      // Every line of the range has the same key up to depth + 2.
      depth += 2;
      known = 0;
      if (depth >= kMaxPiece || !rekey(first, last, depth)) {
        std::sort(first, last, [this](const Entry& a, const Entry& b) {
          return before(a.prefix, a, b.prefix, b);
        });
        return;
      }
    }
    Bounds bounds;
    partition(first, last, known == 0 ? 8 : 0, bounds);
    int largest = 0;
    for (int i = 1; i < 256; ++i)
      if (bounds[i + 1] - bounds[i] > bounds[largest + 1] - bounds[largest]) largest = i;
    for (int i = 0; i < 256; ++i)
      if (i != largest) sort(first + bounds[i], first + bounds[i + 1], scratch, depth, known + 1);
    last = first + bounds[largest + 1];
    first += bounds[largest];
    ++known;
  }
}

bool EntrySort::rekey(Entry* first, Entry* last, std::size_t depth) const {
  bool longer = false;
  for (Entry* e = first; e != last; ++e) {
    if (last - e > kAhead) __builtin_prefetch(arena_.record(e[kAhead].ref));
    std::string_view t = text(*e);
    e->prefix = key16(order_, t, depth);
    longer |= t.size() > depth + 2;
  }
  return longer;
}

void EntrySort::sort_small(Entry* first, Entry* last, std::size_t depth, Scratch& scratch) const {
  Keyed* keys = scratch.keyed_.get();
  const std::size_t n = static_cast<std::size_t>(last - first);
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(arena_.record(first[i + kAhead].ref));
    keys[i] = {order_.key_prefix(text(first[i]), depth), first[i]};
  }
  spread(keys, keys + scratch.size_, n, 56);
  for (std::size_t i = 0; i < n; ++i) first[i] = keys[i].entry;
}

void EntrySort::spread(Keyed* keys, Keyed* spare, std::size_t n, int shift) const {
  if (n < kSpreadSmall || shift < 0) {
    std::sort(keys, keys + n, [this](const Keyed& a, const Keyed& b) {
      return before(a.key, a.entry, b.key, b.entry);
    });
    return;
  }
  // One byte of the keys spreads the entries over 256 runs in output
  // order, each sorted on its own from the next byte on: far fewer
  // comparisons than one sort of them all.
  auto byte_of = [shift](const Keyed& k) { return static_cast<unsigned>(k.key >> shift) & 0xFF; };
  std::array<std::uint32_t, 256> count{}, next;
  for (std::size_t i = 0; i < n; ++i) ++count[byte_of(keys[i])];
  std::array<std::uint32_t, 257> start;
  start[0] = 0;
  for (int i = 0; i < 256; ++i) {
    const int k = descending_ ? 255 - i : i;
    next[k] = start[i];
    start[i + 1] = start[i] + count[k];
  }
  for (std::size_t i = 0; i < n; ++i) spare[next[byte_of(keys[i])]++] = keys[i];
  std::copy(spare, spare + n, keys);
  for (int i = 0; i < 256; ++i)
    if (start[i + 1] - start[i] > 1)
      spread(keys + start[i], spare + start[i], start[i + 1] - start[i], shift - 8);
}

bool BucketSort::split(Entry* first, Entry* last, bool fine) {
  const std::size_t n = static_cast<std::size_t>(last - first);
  if (!try_memory([this] { buckets_.reserve(256); })) return false;
  EntrySort::Bounds top;
  sort_.partition(first, last, 8, top);
  auto add = [this](const Bucket& b) { return try_memory([&] { buckets_.push_back(b); }); };
  for (int i = 0; i < 256; ++i) {
    Entry* b = first + top[i];
    Entry* e = first + top[i + 1];
    if (b == e) continue;
    // A bucket that would keep one thread busy for long is split once
    // more, so that the two threads finish close together; so is one
    // larger than a cache holds, where the caller finishes buckets.
    const auto size = static_cast<std::size_t>(e - b);
    if ((size > n / 32 && size > EntrySort::kSmall) || (fine && size > kFine)) {
      EntrySort::Bounds sub;
      sort_.partition(b, e, 0, sub);
      for (int j = 0; j < 256; ++j)
        if (sub[j] != sub[j + 1] && !add({b + sub[j], b + sub[j + 1], 2})) return false;
    } else if (!add({b, e, 1})) {
      return false;
    }
  }
  done_.reset(new (std::nothrow) std::atomic<bool>[buckets_.size()]);
  if (!done_) return false;
  std::size_t largest = 0;
  for (const Bucket& b : buckets_)
    largest = std::max(largest, static_cast<std::size_t>(b.last - b.first));
  caller_scratch_ = EntrySort::Scratch(largest);
  helper_scratch_ = EntrySort::Scratch(largest);
  for (std::size_t i = 0; i < buckets_.size(); ++i)
    done_[i].store(false, std::memory_order_relaxed);
  return true;
}

BucketSort::~BucketSort() {
  // A helper waiting for the caller to move on would wait for ever: it is
  // stopped and woken before its owner joins it.
  stop_.store(true, std::memory_order_relaxed);
  asked_.fetch_add(1, std::memory_order_release);
  asked_.notify_all();
}

void BucketSort::start_helper(unsigned threads, Finish* finish, std::size_t ahead) {
  finish_ = finish;
  ahead_ = std::max<std::size_t>(ahead, 1);
  if (threads < 2 || buckets_.size() < 2) return;
  helper_.start(helper_job_);
}

const BucketSort::Bucket& BucketSort::ready(std::size_t i) {
  std::size_t limit = kNoLimit;
  if (finish_) {
    asked_.store(i, std::memory_order_release);
    asked_.notify_one();
    limit = i + ahead_;
  }
  while (!done_[i].load(std::memory_order_acquire))
    if (!sort_next(caller_scratch_, limit)) done_[i].wait(false, std::memory_order_acquire);
  return buckets_[i];
}

void BucketSort::help() {
  // Once told to stop, the helper leaves the remaining buckets alone.
  while (!stop_.load(std::memory_order_relaxed)) {
    if (!finish_) {
      if (!sort_next(helper_scratch_, kNoLimit)) return;
      continue;
    }
    const std::size_t asked = asked_.load(std::memory_order_acquire);
    if (sort_next(helper_scratch_, asked + ahead_)) continue;
    if (next_.load(std::memory_order_relaxed) >= buckets_.size()) return;
    // Too far ahead of the caller: wait until it asks for a later bucket
    // (or leaves).
    asked_.wait(asked, std::memory_order_acquire);
  }
}

bool BucketSort::sort_next(EntrySort::Scratch& scratch, std::size_t limit) {
  std::size_t i = next_.load(std::memory_order_relaxed);
  do {
    if (i >= buckets_.size() || i >= limit) return false;
  } while (!next_.compare_exchange_weak(i, i + 1, std::memory_order_relaxed));
  sort_bucket(i, scratch);
  done_[i].store(true, std::memory_order_release);
  done_[i].notify_one();
  return true;
}

void BucketSort::sort_bucket(std::size_t i, EntrySort::Scratch& scratch) {
  const Bucket& b = buckets_[i];
  sort_.sort(b.first, b.last, scratch, 0, b.known);
  if (finish_) finish_->finish(i, b);
}

}  // namespace linord
