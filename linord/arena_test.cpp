#include "linord/arena.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "linord/passes.h"

namespace linord {
namespace {

bool resident(const unsigned char* page) {
  unsigned char in = 0;
  return ::mincore(const_cast<unsigned char*>(page), 4096, &in) == 0 && (in & 1) != 0;
}

// A large group that will hold the whole input has its pages touched from
// the far end on a second thread while it is filled from the near end.
// The records stay exactly what was put, also when the input has more
// lines than the reading pass said and the entries must move, which ends
// the touching first.
TEST(GroupMemory, PagesTouchedAheadLeaveTheRecordsAsPut) {
  constexpr std::uint64_t kSource = std::uint64_t{160} << 20;
  for (std::uint64_t said_lines : {std::uint64_t{4} << 20, std::uint64_t{1000}}) {
    GroupMemory memory(std::uint64_t{1} << 30, kChunkMark, kSource, said_lines, 2);
    ASSERT_TRUE(memory.holds_a_chunk());
    // The far end of the records' room is touched first: wait for it, so
    // that the touching is known to run beside the filling below.
    const unsigned char* room = memory.arena.record(0);
    const unsigned char* far_page = room + (kSource & ~(kHugePage - 1)) - 4096;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!resident(far_page) && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(resident(far_page)) << said_lines;

    char text[64];
    constexpr int kLines = 200000;
    int put = 0;
    while (put < kLines) {
      for (std::size_t offset = 0; offset <= kChunkMark && put < kLines; ++put) {
        const int n = std::snprintf(text, sizeof text, "line %07d of the group %.*s", put, put % 23,
                                    "abcdefghijklmnopqrstuvw");
        memory.entries.push_back(
            {0, memory.arena.put(std::string_view(text, static_cast<std::size_t>(n)))});
        offset += static_cast<std::size_t>(n) + 4;
      }
      ASSERT_TRUE(memory.room_for_chunk());
    }
    memory.stop_touching_ahead();
    ASSERT_EQ(memory.entries.size(), static_cast<std::size_t>(kLines));
    int wrong = 0;
    for (int i = 0; i < kLines; ++i) {
      const int n = std::snprintf(text, sizeof text, "line %07d of the group %.*s", i, i % 23,
                                  "abcdefghijklmnopqrstuvw");
      wrong += memory.arena.text(memory.entries[static_cast<std::size_t>(i)].ref) !=
               std::string_view(text, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(wrong, 0) << said_lines;
  }
}

}  // namespace
}  // namespace linord
