#include "linord/groups.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "linord/linord.h"
#include "linord/test_console.h"
#include "testkit/testkit.h"

namespace linord {
namespace {

// A read that fails after the reading pass must not pass for the end of
// the input: the groups stop with the system error for the source.
TEST(RunGroups, ReadFailureIsReportedNotTakenAsEnd) {
  testkit::ScratchDir dir;
  int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);  // read() fails with EISDIR
  ASSERT_GE(fd, 0);
  Recorder console;
  RunState state{Progress(console, [] { return std::uint64_t{0}; }), Counters{}};
  state.counters.total_lines = 10;
  Order order(0, false, false, false);
  PassSettings settings{order, false, 1 << 20, kChunkMark, 100, "names.txt"};
  testkit::write_file(dir.file("out"), "");
  int out_fd = ::open(dir.file("out").c_str(), O_WRONLY);
  LineSource source(fd);
  LineOutput dest(out_fd, "out");
  GroupsOutcome result = run_groups(
      settings, state, source, dest, [](Outcome*) { return nullptr; },
      [](std::uint64_t) { return 0; });
  EXPECT_EQ(result.outcome.failure, Failure::kRead);
  report(result.outcome, console);
  EXPECT_EQ(console.out, "\rPass 1/2    0.00%  (0 lines, 0 bytes) \n");
  EXPECT_EQ(console.err, " names.txt: " + std::string(std::strerror(EISDIR)) + "\n");
  ::close(fd);
  ::close(out_fd);
}

}  // namespace
}  // namespace linord
