#include "linord/entry_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "linord/test_order.h"
#include "testkit/testkit.h"

namespace linord {
namespace {

// One group's lines in an arena, with their entries as pass 1 makes them.
struct Group {
  Group(const Order& order, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      EXPECT_TRUE(arena.reserve(line.size() + 1));
      entries.push_back({key16(order, line, 0), arena.put(line)});
      refs.push_back(entries.back().ref);
    }
  }
  std::vector<std::string> texts(const Entry* first, const Entry* last) const {
    std::vector<std::string> out;
    for (const Entry* e = first; e != last; ++e) out.emplace_back(arena.text(e->ref));
    return out;
  }
  Arena arena;
  std::vector<Entry> entries;
  std::vector<std::uint32_t> refs;  // of every line, as read
};

// Whether `got`, the records of `group` in the order a sort gave them, are
// what sorted_views(order, lines) gives: the order compares only identical
// lines equal, so that is every record of the group once, each line no
// later than the next. Checked so, it costs one comparison of the order
// per line and a mark per record rather than a sort of the lines for
// every order, which keeps these tests quick in the sanitizer builds.
bool sorted_as(const Order& order, const Group& group, const std::vector<std::uint32_t>& got) {
  for (std::size_t i = 1; i < got.size(); ++i)
    if (order.compare_lines(group.arena.text(got[i - 1]), group.arena.text(got[i])) > 0)
      return false;
  if (got.size() != group.refs.size()) return false;
  // Records follow each other in the arena: the last read lies furthest.
  const std::uint32_t end = group.refs.empty() ? 0 : group.refs.back() + 1;
  std::vector<unsigned char> seen(end);
  for (std::uint32_t ref : got)
    if (ref >= end || seen[ref]++) return false;
  for (std::uint32_t ref : group.refs)
    if (!seen[ref]) return false;
  return true;
}

void append_refs(const Entry* first, const Entry* last, std::vector<std::uint32_t>& refs) {
  for (const Entry* e = first; e != last; ++e) refs.push_back(e->ref);
}

std::string random_text(std::mt19937& rnd, std::size_t max_length, std::string_view alphabet) {
  std::string text(rnd() % (max_length + 1), ' ');
  for (char& ch : text) ch = alphabet[rnd() % alphabet.size()];
  return text;
}

// Inputs that take every road of the sort: many short lines over a few
// bytes (partitions by both prefix bytes, buckets of every size), lines
// that agree on 248 bytes (new key bytes again and again), lines that
// agree to their very end or end where others go on, and lines that share
// long starts of a few stems, so that small buckets spread by a key byte
// that many of their lines hold in common.
std::vector<std::vector<std::string>> sort_inputs() {
  std::mt19937 rnd(3);
  const std::string alphabet = std::string("aAbB_ 9") + "\x80\x84\x87\x8E\xA0\xFF";
  std::vector<std::string> short_lines, agreeing, ending;
  for (int i = 0; i < 40000; ++i) short_lines.push_back(random_text(rnd, 10, alphabet));
  for (int i = 0; i < 6000; ++i)
    agreeing.push_back(std::string(248, 'q') + random_text(rnd, 2, "abAB"));
  for (int i = 0; i < 6000; ++i)
    ending.push_back(std::string(rnd() % 40, 'a') + (i % 3 ? "" : random_text(rnd, 3, "aAb")));
  for (int i = 0; i < 3000; ++i) ending.push_back(std::string(250, 'z'));
  std::vector<std::string> stems, common_starts;
  for (int i = 0; i < 5; ++i) stems.push_back(random_text(rnd, 40, alphabet) + "stem");
  for (int i = 0; i < 30000; ++i) {
    const std::string& stem = stems[rnd() % stems.size()];
    common_starts.push_back(stem.substr(0, 8 + rnd() % (stem.size() - 7)) +
                            random_text(rnd, 12, alphabet));
  }
  return {short_lines, agreeing, ending, common_starts};
}

// Whether an input of sort_inputs() is run under the thread checker: those
// of lines that agree far into them fall into a bucket or two, which give
// a second thread nothing to take, and cost the checker most per line.
bool thread_checked_input(std::size_t index) {
  return !testkit::kThreadChecked || index == 0 || index == 3;
}

struct OrderCase {
  int column;
  bool ignore_case, kamenicky, reverse;
};
// Every combination of the switches, with and without a sort column.
std::vector<OrderCase> all_orders() {
  std::vector<OrderCase> orders;
  for (int column : {0, 3})
    for (bool ignore_case : {false, true})
      for (bool kamenicky : {false, true})
        for (bool reverse : {false, true})
          orders.push_back({column, ignore_case, kamenicky, reverse});
  return orders;
}

// What a caller that has its buckets finished on the sorting threads
// keeps: how many entries each bucket had when it was finished.
struct CountingFinish final : BucketSort::Finish {
  explicit CountingFinish(std::size_t buckets) : entries(buckets) {}
  void finish(std::size_t i, const BucketSort::Bucket& bucket) override {
    entries[i] += static_cast<std::size_t>(bucket.last - bucket.first);
  }
  std::vector<std::size_t> entries;
};

// The sort runs on one thread: under the thread checker, where it costs
// most, the plain order and the one with every switch and a column stand
// for the rest.
TEST(EntrySort, SortsAsTheOrderDoes) {
  std::vector<OrderCase> orders = all_orders();
  if (testkit::kThreadChecked) orders = {orders.front(), orders.back()};
  const std::vector<std::vector<std::string>> inputs = sort_inputs();
  for (std::size_t input = 0; input < inputs.size(); ++input) {
    if (!thread_checked_input(input)) continue;
    const std::vector<std::string>& lines = inputs[input];
    for (const OrderCase& c : orders) {
      const Order order(c.column, c.ignore_case, c.kamenicky, c.reverse);
      Group group(order, lines);
      EntrySort sort(order, group.arena);
      Entry* first = group.entries.data();
      Entry* last = first + group.entries.size();
      sort.sort(first, last);
      std::vector<std::uint32_t> got;
      append_refs(first, last, got);
      EXPECT_TRUE(sorted_as(order, group, got))
          << lines.size() << " lines, column " << c.column << " I" << c.ignore_case << " K"
          << c.kamenicky << " reverse " << c.reverse;
    }
  }
}

// The buckets, taken in order as they become ready, are the sorted group,
// whether the caller sorts them all or a helper thread takes its share,
// and whether or not each is finished as it is sorted (and the buckets
// split finer for it).
TEST(BucketSort, ReadyBucketsInOrderAreTheSortedGroup) {
  const std::vector<std::vector<std::string>> inputs = sort_inputs();
  for (std::size_t input = 0; input < inputs.size(); ++input) {
    if (!thread_checked_input(input)) continue;
    const std::vector<std::string>& lines = inputs[input];
    for (unsigned threads : testkit::thread_counts())
      for (bool reverse : {false, true})
        for (bool finishing : {false, true}) {
          const Order order(0, false, true, reverse);
          Group group(order, lines);
          EntrySort sort(order, group.arena);
          CountingFinish finish(lines.size());
          BucketSort buckets(sort);
          Entry* first = group.entries.data();
          ASSERT_TRUE(buckets.split(first, first + group.entries.size(), finishing));
          buckets.start_helper(threads, finishing ? &finish : nullptr, 2);
          std::vector<std::uint32_t> got;
          for (std::size_t i = 0; i < buckets.size(); ++i) {
            const BucketSort::Bucket& b = buckets.ready(i);
            if (finishing) {
              EXPECT_EQ(finish.entries[i], static_cast<std::size_t>(b.last - b.first));
            }
            append_refs(b.first, b.last, got);
          }
          EXPECT_TRUE(sorted_as(order, group, got))
              << lines.size() << " lines, " << threads << " threads, reverse " << reverse
              << ", finishing " << finishing;
        }
  }
}

// A writer that fails stops at its first bucket; the helper is stopped and
// joined before the buckets and the entries go (the sanitizer builds see
// any late touch), also while it waits for the writer to move on.
TEST(BucketSort, LeftAfterTheFirstBucketStopsItsHelper) {
  const std::vector<std::string> lines = sort_inputs()[0];
  const Order order(0, false, false, false);
  const std::vector<std::string_view> want = sorted_views(order, lines);
  for (bool finishing : {false, true})
    for (int round = 0; round < 5; ++round) {
      auto group = std::make_unique<Group>(order, lines);
      EntrySort sort(order, group->arena);
      std::vector<std::string> first_bucket;
      CountingFinish finish(lines.size());
      {
        BucketSort buckets(sort);
        Entry* first = group->entries.data();
        ASSERT_TRUE(buckets.split(first, first + group->entries.size(), finishing));
        ASSERT_GT(buckets.size(), 2u);
        buckets.start_helper(2, finishing ? &finish : nullptr, 1);
        const BucketSort::Bucket& b = buckets.ready(0);
        first_bucket = group->texts(b.first, b.last);
        if (finishing) {
          EXPECT_EQ(finish.entries[0], first_bucket.size());
        }
      }
      group.reset();
      ASSERT_FALSE(first_bucket.empty());
      EXPECT_TRUE(std::equal(first_bucket.begin(), first_bucket.end(), want.begin()));
    }
}

}  // namespace
}  // namespace linord
