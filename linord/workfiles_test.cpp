#include "linord/workfiles.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace linord {
namespace {

TEST(SegmentEnds, RecoverOffsetsPast32Bits) {
  EXPECT_EQ(unwrap_segment_ends({10, 0x7FFFFFFF, 0x80000010, 5, 5, 0xFFFFFFF0, 3}),
            (std::vector<std::uint64_t>{10, 0x7FFFFFFF, 0x80000010, 0x100000005, 0x100000005,
                                        0x1FFFFFFF0, 0x200000003}));
}

// A run that holds the work files writes one segment: its bytes and its
// segment end, which must be found unchanged at the names later.
void write_segment(WorkFiles& work, const std::string& lines) {
  ASSERT_EQ(write(work.tmp_fd(), lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ASSERT_EQ(work.append_segment_end(lines.size()), 0);
}

std::string sek_of(std::uint32_t end) {
  return std::string{static_cast<char>(end), static_cast<char>(end >> 8),
                     static_cast<char>(end >> 16), static_cast<char>(end >> 24)};
}

// Two runs meet at the one moment that matters: one has opened
// "LINORD.TMP" (made it, or found it) and not yet locked it, while the
// other acts. Whatever the other does, the late run either gets files of
// its own or is told they are busy; it never deletes, empties or changes
// the files of a run that holds them, and a third run is kept off too.
TEST(WorkFilesLock, RunsMeetingAtTheOpenNeverTouchEachOthersFiles) {
  struct Case {
    std::string label;
    bool leftover;  // "LINORD.TMP" is there before the late run opens it
    // What the other run does while the late one is held; returns the
    // run that holds the files afterwards, or nullptr.
    std::function<WorkFiles*(const std::string& dir, std::vector<std::unique_ptr<WorkFiles>>&)>
        meanwhile;
    WorkFiles::OpenFailure late_gets;
  };
  auto holder = [](const std::string& dir, std::vector<std::unique_ptr<WorkFiles>>& runs) {
    runs.push_back(std::make_unique<WorkFiles>(dir));
    int err = 0;
    EXPECT_EQ(runs.back()->open(&err), WorkFiles::OpenFailure::kNone);
    write_segment(*runs.back(), "held\r\n");
    return runs.back().get();
  };
  const std::vector<Case> cases = {
      // The late run made the file, but the other one locked it first.
      {"made, then locked by another", false, holder, WorkFiles::OpenFailure::kBusy},
      {"found, then locked by another", true, holder, WorkFiles::OpenFailure::kBusy},
      // The other run ended and removed the file the late run had opened.
      {"found, then removed by a run that ended", true,
       [&](const std::string& dir, std::vector<std::unique_ptr<WorkFiles>>& runs) {
         holder(dir, runs)->remove();
         return static_cast<WorkFiles*>(nullptr);
       },
       WorkFiles::OpenFailure::kNone},
      // ... and a third run made new files and holds them.
      {"found, removed, and made anew by a third", true,
       [&](const std::string& dir, std::vector<std::unique_ptr<WorkFiles>>& runs) {
         holder(dir, runs)->remove();
         return holder(dir, runs);
       },
       WorkFiles::OpenFailure::kBusy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testkit::ScratchDir dir;
    if (c.leftover) testkit::write_file(dir.file("LINORD.TMP"), "left by a crashed run\r\n");
    std::vector<std::unique_ptr<WorkFiles>> others;
    WorkFiles* held = nullptr;
    g_after_tmp_opened = [&] { held = c.meanwhile(dir.path(), others); };
    {
      WorkFiles late(dir.path());
      int err = 0;
      ASSERT_EQ(late.open(&err), c.late_gets);
      EXPECT_FALSE(g_after_tmp_opened) << "the late run never opened the file";
      if (c.late_gets == WorkFiles::OpenFailure::kNone) {
        write_segment(late, "late\r\n");
        EXPECT_EQ(dir.read("LINORD.TMP"), "late\r\n");
        EXPECT_EQ(dir.read("LINORD.SEK"), sek_of(6));
      }
      WorkFiles third(dir.path());
      EXPECT_EQ(third.open(&err), WorkFiles::OpenFailure::kBusy);
    }  // the late and the third run end here
    if (held == nullptr) {
      EXPECT_EQ(testkit::names_in(dir.path()), std::vector<std::string>{});
      continue;
    }
    ASSERT_TRUE(held->is_open());
    EXPECT_EQ(dir.read("LINORD.TMP"), "held\r\n");
    EXPECT_EQ(dir.read("LINORD.SEK"), sek_of(6));
    struct stat st;
    ASSERT_EQ(stat(dir.file("LINORD.TMP").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    held->remove();
    EXPECT_EQ(testkit::names_in(dir.path()), std::vector<std::string>{});
  }
}

// Should someone delete the name "LINORD.TMP" of a run in progress, a
// later run makes and locks a new one, but still cannot take the segment
// ends of the first; it ends without a trace.
TEST(WorkFilesLock, SegmentEndsStayTheHoldersWhenItsFileLosesItsName) {
  testkit::ScratchDir dir;
  WorkFiles holder(dir.path());
  int err = 0;
  ASSERT_EQ(holder.open(&err), WorkFiles::OpenFailure::kNone);
  write_segment(holder, "held\r\n");
  ASSERT_EQ(unlink(dir.file("LINORD.TMP").c_str()), 0);
  {
    WorkFiles late(dir.path());
    EXPECT_EQ(late.open(&err), WorkFiles::OpenFailure::kBusy);
  }
  EXPECT_EQ(testkit::names_in(dir.path()), std::vector<std::string>{"LINORD.SEK"});
  EXPECT_EQ(dir.read("LINORD.SEK"), sek_of(6));
  std::vector<std::uint64_t> ends;
  ASSERT_FALSE(read_segment_ends(holder, &ends).failed());
  EXPECT_EQ(ends, std::vector<std::uint64_t>{6});
  holder.remove();
  EXPECT_EQ(testkit::names_in(dir.path()), std::vector<std::string>{});
}

// An interrupt that comes the moment "LINORD.TMP" has been made, before
// the run could name it for removal, waits until it is named: the run then
// ends by that signal and leaves no work file.
TEST(WorkFilesLock, InterruptJustAfterTheCreateLeavesNoFile) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    testkit::ScratchDir dir;
    const pid_t pid = fork();
    if (pid == 0) {
      const rlimit no_core = {0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(s, SIG_DFL);
      g_after_tmp_opened = [sig] { raise(sig); };
      WorkFiles work(dir.path());
      int err = 0;
      work.open(&err);
      _exit(0);  // not reached when the signal did its work
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(testkit::names_in(dir.path()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace linord
