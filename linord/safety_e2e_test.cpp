// The real LINORD executable against files that are not what it expects:
// names of its work files, links, FIFOs and other users' files where the
// work files go, bytes that text mode cannot read back, and interrupts.
// Whatever happens, no file but the destination of a successful run
// changes, and nothing waits for ever.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testkit/process.h"
#include "testkit/testkit.h"

namespace {

using testkit::crlf;

const std::string kLinord = LINORD_EXE;

// Every entry of a folder with what identifies it: its type and bytes, the
// target of a link, the mode of anything.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  DIR* d = opendir(folder.c_str());
  while (dirent* e = d ? readdir(d) : nullptr) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " ";
    if (S_ISREG(st.st_mode)) {
      what += testkit::read_file(path);
    } else if (S_ISLNK(st.st_mode)) {
      char target[4096];
      ssize_t n = readlink(path.c_str(), target, sizeof target);
      what += std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    entries[name] = what;
  }
  if (d) closedir(d);
  return entries;
}

// The tool's console up to its summary: title and settings.
std::string head(const std::string& in, const std::string& out) {
  return crlf("\nTrevik soft: Sorting lines of file 1.03  (universal sort)\n Input: " + in +
              "  Output: " + out +
              "  Sort column: 0\n  Ignore case: NO     Delete same lines: NO \n"
              "Reverse order: NO   Code page kamenicky: NO \n");
}

// A run that may not take longer than a few seconds: a FIFO that it waited
// on would hold it for ever. Status 124 means it was stopped.
testkit::RunResult run_bounded(const testkit::ScratchDir& dir,
                               const std::vector<std::string>& args) {
  std::vector<std::string> bounded = {"-s", "KILL", "10", kLinord};
  bounded.insert(bounded.end(), args.begin(), args.end());
  return dir.run("/usr/bin/timeout", bounded);
}

// 400,000 scrambled lines, which go through the work files under a 9000 KiB
// address-space limit, and their sorted form.
void scrambled_lines(std::string* in, std::string* sorted) {
  char line[16];
  const int count = 400000;
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "%06d\n", static_cast<int>((i * 7919LL) % count));
    *in += line;
    std::snprintf(line, sizeof line, "%06d\r\n", i);
    *sorted += line;
  }
}

// The limit under which scrambled_lines() needs the work files.
constexpr char kSpill[] = "ulimit -v 9000;";
constexpr long kSpillKib = 9000;

// The end of the console of a run that failed once its lines needed the
// work files: the last progress line ended, then `message`.
std::string after_progress(const std::string& message) { return " \r\n" + crlf(message); }

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A source or destination that is a work file is refused before any file
// is touched: one message naming it, status 1, every file (and what a link
// points at) as it was.
TEST(LinordSafety, WorkFileNamesAreRefused) {
  const std::string services = "smtp 25/tcp\nhttp 80/tcp\nftp 21/tcp\n";
  auto is_work_file = [](const std::string& name, const char* work) {
    return name + " is the work file " + work +
           " of this folder: rename it or sort in another folder.\n";
  };
  struct Case {
    std::string label;
    std::function<void(const testkit::ScratchDir&)> set_up;
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"source is LINORD.TMP",
       [&](auto& d) { d.write("LINORD.TMP", services); },
       {"LINORD.TMP", "sorted.txt"},
       is_work_file("LINORD.TMP", "LINORD.TMP")},
      {"destination is a new LINORD.SEK",
       [](auto&) {},
       {"in.txt", "LINORD.SEK"},
       is_work_file("LINORD.SEK", "LINORD.SEK")},
      {"both are LINORD.TMP",
       [&](auto& d) { d.write("LINORD.TMP", services); },
       {"LINORD.TMP", "LINORD.TMP"},
       is_work_file("LINORD.TMP", "LINORD.TMP")},
      {"another path to LINORD.SEK",
       [](auto&) {},
       {"in.txt", "./LINORD.SEK"},
       is_work_file("./LINORD.SEK", "LINORD.SEK")},
      {"a second name of LINORD.TMP",
       [&](auto& d) {
         d.write("LINORD.TMP", services);
         ASSERT_EQ(link(d.file("LINORD.TMP").c_str(), d.file("copy.txt").c_str()), 0);
       },
       {"copy.txt", "out.txt"},
       is_work_file("copy.txt", "LINORD.TMP")},
      {"a dangling link to LINORD.SEK",
       [](auto& d) { ASSERT_EQ(symlink("LINORD.SEK", d.file("res").c_str()), 0); },
       {"in.txt", "res"},
       is_work_file("res", "LINORD.SEK")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testkit::ScratchDir dir;
    dir.write("in.txt", services);
    dir.write("out.txt", "an earlier result\r\n");
    c.set_up(dir);
    const auto before = snapshot(dir.path());
    auto r = run_bounded(dir, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, head(c.args[0], c.args[1]) + crlf(c.message));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// Anything unfit that stands where a work file goes (a link, a FIFO, a
// folder, a file with other names, another user's file) is never opened by
// a run whose lines fit in memory, which sorts as usual; a run that needs
// the work files refuses it with one message. Either way every file but
// the destination of a successful run (and what a link points at) stays
// as it was, and the FIFOs and links are still there.
TEST(LinordSafety, UnfitWorkFilesAreLeftAloneOrRefused) {
  auto not_a_work_file = [](const char* work, const char* what) {
    return std::string(work) + " is " + what +
           ", not a work file: remove it or sort in another folder.\n";
  };
  struct Case {
    std::string label;
    std::function<void(const testkit::ScratchDir&)> set_up;
    std::string message;
    bool needs_root = false;
  };
  const std::string lines = "smtp 25/tcp\nhttp 80/tcp\nftp 21/tcp\n";
  const std::vector<Case> cases = {
      {"LINORD.TMP links to a file",
       [](auto& d) { ASSERT_EQ(symlink("victim.txt", d.file("LINORD.TMP").c_str()), 0); },
       not_a_work_file("LINORD.TMP", "a symbolic link")},
      {"LINORD.SEK links to a file",
       [](auto& d) { ASSERT_EQ(symlink("victim.txt", d.file("LINORD.SEK").c_str()), 0); },
       not_a_work_file("LINORD.SEK", "a symbolic link")},
      {"LINORD.TMP is a FIFO",
       [](auto& d) { ASSERT_EQ(mkfifo(d.file("LINORD.TMP").c_str(), 0600), 0); },
       not_a_work_file("LINORD.TMP", "a FIFO")},
      {"LINORD.SEK is a FIFO",
       [](auto& d) { ASSERT_EQ(mkfifo(d.file("LINORD.SEK").c_str(), 0600), 0); },
       not_a_work_file("LINORD.SEK", "a FIFO")},
      {"LINORD.SEK is a folder",
       [](auto& d) { ASSERT_EQ(mkdir(d.file("LINORD.SEK").c_str(), 0700), 0); },
       not_a_work_file("LINORD.SEK", "a folder")},
      {"LINORD.TMP has a second name",
       [&](auto& d) {
         d.write("LINORD.TMP", lines);
         ASSERT_EQ(link(d.file("LINORD.TMP").c_str(), d.file("keep.txt").c_str()), 0);
       },
       not_a_work_file("LINORD.TMP", "a file with other names")},
      {"LINORD.TMP is another user's",
       [&](auto& d) {
         d.write("LINORD.TMP", "someone else's lines\n");
         ASSERT_EQ(chown(d.file("LINORD.TMP").c_str(), 65534, 65534), 0);
       },
       not_a_work_file("LINORD.TMP", "another user's file"), true},
  };
  std::string big, big_sorted;
  scrambled_lines(&big, &big_sorted);
  for (const Case& c : cases) {
    if (c.needs_root && geteuid() != 0) continue;  // giving a file away needs root
    for (bool spills : {false, true}) {
      if (spills && testkit::sanitized(kLinord)) continue;  // no sanitizer runs under ulimit -v
      SCOPED_TRACE(c.label + (spills ? ", lines that need the work files" : ", a few lines"));
      testkit::ScratchDir dir;
      dir.write("in.txt", spills ? big : lines);
      dir.write("out.txt", "an earlier result\r\n");
      dir.write("victim.txt", "the user's own file\n");
      c.set_up(dir);
      auto before = snapshot(dir.path());
      testkit::RunOptions options;
      if (spills) options.shell_prefix = kSpill;
      auto r =
          dir.run("/usr/bin/timeout", {"-s", "KILL", "10", kLinord, "in.txt", "out.txt"}, options);
      auto after = snapshot(dir.path());
      if (spills) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out.substr(0, head("in.txt", "out.txt").size()), head("in.txt", "out.txt"));
        EXPECT_TRUE(ends_with(r.out, after_progress(c.message))) << r.out;
        EXPECT_EQ(r.err.find_first_not_of(' '), std::string::npos) << r.err;
      } else {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(dir.read("out.txt"), "ftp 21/tcp\r\nhttp 80/tcp\r\nsmtp 25/tcp\r\n");
        before.erase("out.txt");
        after.erase("out.txt");
      }
      EXPECT_EQ(after, before);
    }
  }
}

// Starts the tool in `dir` under a 9000 KiB address-space limit (so the
// lines of scrambled_lines() in "in.txt" go through its work files),
// writing into the FIFO "out" that the test opens for reading. Once a byte
// came out the run is in its third pass, and it holds its work files until
// the test has read all of its output.
pid_t start_holding_run(const testkit::ScratchDir& dir, int* reader) {
  EXPECT_EQ(mkfifo(dir.file("out").c_str(), 0600), 0);
  *reader = open(dir.file("out").c_str(), O_RDONLY | O_NONBLOCK);
  EXPECT_GE(*reader, 0);
  testkit::StartOptions limited;
  limited.cwd = dir.path();
  limited.address_space_kib = kSpillKib;
  const pid_t pid = testkit::start(kLinord, {"in.txt", "out"}, limited);
  // Until the run opens its end, a read would find no writer and return 0.
  pollfd ready{*reader, POLLIN, 0};
  EXPECT_EQ(poll(&ready, 1, 60000), 1) << "the run wrote nothing";
  fcntl(*reader, F_SETFL, 0);
  char first = 0;
  EXPECT_EQ(read(*reader, &first, 1), 1);
  return pid;
}

std::string read_to_end(int fd) {
  std::string all;
  char block[65536];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;)
    all.append(block, static_cast<std::size_t>(n));
  return all;
}

// Two more runs in a folder where a run holds the work files: one whose
// lines need them is told they are in use and changes nothing, one whose
// lines fit in memory sorts without them. The holder's work files stay at
// their names, the user's alone (whatever the umask, and a leftover one
// too), and its result comes out whole.
TEST(LinordSafety, RunsBesideARunThatHoldsTheWorkFiles) {
  if (testkit::sanitized(kLinord)) GTEST_SKIP() << "AddressSanitizer cannot run under ulimit -v";
  std::string in, sorted;
  scrambled_lines(&in, &sorted);
  testkit::ScratchDir dir;
  dir.write("in.txt", in);
  dir.write("LINORD.SEK", "left by a crashed run");
  ASSERT_EQ(chmod(dir.file("LINORD.SEK").c_str(), 0666), 0);
  const mode_t umask_was = umask(0);
  int reader = -1;
  const pid_t holder = start_holding_run(dir, &reader);
  umask(umask_was);
  const auto held = snapshot(dir.path());
  for (const char* work : {"LINORD.TMP", "LINORD.SEK"}) {
    ASSERT_EQ(held.count(work), 1u) << work;
    struct stat st;
    ASSERT_EQ(stat(dir.file(work).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << work;
  }
  EXPECT_EQ(held.at("LINORD.SEK").find("crashed"), std::string::npos);

  dir.write("more.txt", in);
  testkit::RunOptions options;
  options.shell_prefix = kSpill;
  auto late =
      dir.run("/usr/bin/timeout", {"-s", "KILL", "10", kLinord, "more.txt", "m.txt"}, options);
  EXPECT_EQ(late.status, 1);
  EXPECT_TRUE(
      ends_with(late.out, after_progress("LINORD.TMP and LINORD.SEK are in use by another LINORD "
                                         "run in this folder.\n")))
      << late.out;
  dir.write("few.txt", "b\na\nc\n");
  auto small = run_bounded(dir, {"few.txt", "f.txt"});
  EXPECT_EQ(small.status, 0);
  EXPECT_EQ(dir.read("f.txt"), "a\r\nb\r\nc\r\n");
  auto now = snapshot(dir.path());
  EXPECT_EQ(now.size(), held.size() + 3) << "more.txt, few.txt, f.txt and no other";
  for (const auto& [name, what] : held) EXPECT_EQ(now[name], what) << name;

  const std::string out = read_to_end(reader);
  close(reader);
  const int status = testkit::wait_status(holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(out.size() + 1 == sorted.size() && sorted.compare(1, out.size(), out) == 0)
      << "the held run's result is not whole";
  EXPECT_FALSE(dir.exists("LINORD.TMP"));
  EXPECT_FALSE(dir.exists("LINORD.SEK"));
}

// A run stopped by any of the signals a user sends while it holds its
// work files removes them and ends by that signal.
TEST(LinordSafety, StoppedWhileHoldingTheWorkFilesLeavesNone) {
  if (testkit::sanitized(kLinord)) GTEST_SKIP() << "AddressSanitizer cannot run under ulimit -v";
  std::string in, sorted;
  scrambled_lines(&in, &sorted);
  const rlimit no_core = {0, 0};  // SIGQUIT would leave a core file
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    testkit::ScratchDir dir;
    dir.write("in.txt", in);
    int reader = -1;
    const pid_t pid = start_holding_run(dir, &reader);
    EXPECT_TRUE(dir.exists("LINORD.TMP") && dir.exists("LINORD.SEK"));
    kill(pid, sig);
    const int status = testkit::wait_status(pid);
    close(reader);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(testkit::names_in(dir.path()), (std::vector<std::string>{"in.txt", "out"}));
  }
}

// A user's run in a folder the user may not write: lines that fit in
// memory never need the work files there; when they do not fit, the
// message says that these are work files of the current folder.
TEST(LinordSafety, AFolderTheUserMayNotWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  testkit::ScratchDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.file("results").c_str(), 0700), 0);
  ASSERT_EQ(chown(dir.file("results").c_str(), 65534, 65534), 0);
  std::string big, sorted;
  scrambled_lines(&big, &sorted);
  struct Case {
    std::string label, in;
    int status;
    std::string out_tail, err;
  };
  const std::vector<Case> cases = {
      {"a few lines", "b\na\nc\n", 0, crlf("done.\n"), ""},
      {"lines that need the work files", big, 1,
       after_progress("LINORD.TMP is a work file in the current folder, needed since the lines "
                      "do not fit in memory.\n"),
       "LINORD.TMP: Permission denied\r\n"},
  };
  for (const Case& c : cases) {
    if (c.status != 0 && testkit::sanitized(kLinord))
      continue;  // no sanitizer runs under ulimit -v
    SCOPED_TRACE(c.label);
    dir.write("in.txt", c.in);
    const auto before = snapshot(dir.path());
    testkit::RunOptions options;
    options.cwd = dir.path();
    if (c.status != 0) options.shell_prefix = kSpill;
    auto r = testkit::run("/usr/bin/setpriv",
                          {"--reuid=65534", "--regid=65534", "--clear-groups", kLinord, "in.txt",
                           dir.file("results/s.txt")},
                          options);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(ends_with(r.out, c.out_tail)) << r.out;
    // The progress marks on standard error are spaces.
    const std::string::size_type marks = r.err.find_first_not_of(' ');
    EXPECT_EQ(marks == std::string::npos ? "" : r.err.substr(marks), c.err);
    EXPECT_EQ(snapshot(dir.path()), before);
    if (c.status == 0) {
      EXPECT_EQ(testkit::read_file(dir.file("results/s.txt")), "a\r\nb\r\nc\r\n");
      unlink(dir.file("results/s.txt").c_str());
    } else {
      EXPECT_EQ(testkit::names_in(dir.file("results")), std::vector<std::string>{});
    }
  }
}

// The lines of a stream that spilled to the work files and then failed are
// moved to a file of their own, named in the run's last message; a later
// run in that folder leaves that file alone, and it sorts like any other.
TEST(LinordSafety, KeptLinesOfAFailedStreamSurviveLaterRuns) {
  if (testkit::sanitized(kLinord)) GTEST_SKIP() << "AddressSanitizer cannot run under ulimit -v";
  testkit::ScratchDir dir;
  std::string in, sorted;
  scrambled_lines(&in, &sorted);
  testkit::RunOptions options;
  options.shell_prefix = "ulimit -v 9000;";
  options.stdin_data = in;
  auto r = dir.run(kLinord, {"/dev/stdin", "/dev/full"}, options);
  EXPECT_EQ(r.status, 1);
  const std::string said = "The lines read so far are kept, sorted in parts, in ";
  const std::string::size_type at = r.out.rfind(said);
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string message = r.out.substr(at);
  ASSERT_GT(message.size(), said.size() + 3);
  const std::string kept =
      message.substr(said.size(), message.size() - said.size() - 3);  // no ".\r\n"
  EXPECT_EQ(message, said + kept + ".\r\n");
  ASSERT_TRUE(dir.exists(kept));
  const std::string kept_lines = dir.read(kept);
  EXPECT_EQ(kept_lines.size(), sorted.size());
  EXPECT_FALSE(dir.exists("LINORD.TMP"));
  EXPECT_FALSE(dir.exists("LINORD.SEK"));

  dir.write("other.txt", "y\nx\n");
  EXPECT_EQ(dir.run(kLinord, {"other.txt"}).status, 0);
  EXPECT_EQ(dir.read(kept), kept_lines);
  r = dir.run(kLinord, {kept, "rescued.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(dir.read("rescued.txt") == sorted);
}

// Text mode ends the source at its first byte 1A and a line's text at a
// zero byte. Sorted onto itself, such a source would lose those bytes for
// good, so it is left alone; a run of 1A bytes at the very end (the old
// end-of-file mark) is no loss. Into another file the source keeps them,
// and a warning after the run says how many were not sorted.
TEST(LinordSafety, TextModeNeverDropsBytesOfASourceSortedOntoItself) {
  const std::string refused =
      " holds bytes that sorting drops (after its end byte 1A, or after a zero byte in a line),\n"
      "so it is not sorted onto itself. Sort it into another file to keep it whole.\n";
  struct Case {
    std::string label, in;
    int status;
    std::string file_after, warning;
  };
  const std::string tail =
      "zeta\nalpha\n\x1a"
      "1\n2\n3\n";
  const std::string zero = std::string("b\na\0xyz\n", 8);
  const std::string utf16 = std::string("b\0\n\0a\0\n\0", 8);
  const std::vector<Case> cases = {
      {"bytes after a 1A", tail, 1, tail, ""},
      {"a zero byte in a line", zero, 1, zero, ""},
      {"text in UTF-16", utf16, 1, utf16, ""},
      {"1A bytes only at the end", "zeta\nalpha\n\x1a\x1a\x1a", 0, "alpha\r\nzeta\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testkit::ScratchDir dir;
    dir.write("z.txt", c.in);
    auto r = dir.run(kLinord, {"z.txt", "z.txt"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(dir.read("z.txt"), c.file_after);
    if (c.status == 1) {
      const std::string said = crlf("z.txt" + refused);
      EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), said.size())), said);
      EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(snapshot(dir.path()).size(), 1u) << "a file was left beside the source";
  }
  // Into another file: sorted as text, with the count of bytes left out.
  testkit::ScratchDir dir;
  dir.write("z.txt", tail + std::string("c\0de\n", 5));
  auto r = dir.run(kLinord, {"z.txt", "s.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("s.txt"), "alpha\r\nzeta\r\n");
  EXPECT_EQ(r.err,
            "    " + crlf("Warning: 11 bytes of z.txt were not sorted (after its end byte 1A, "
                          "or after a zero byte in a line).\n"));
}

// A zero byte in a line of a separate run counts with the rest of its line.
TEST(LinordSafety, DroppedBytesAfterZeroAreCounted) {
  testkit::ScratchDir dir;
  dir.write("z.txt", std::string("b\na\0xyz\nc\0\n", 11));
  auto r = dir.run(kLinord, {"z.txt", "s.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("s.txt"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(r.err,
            "    " + crlf("Warning: 5 bytes of z.txt were not sorted (after its end byte 1A, "
                          "or after a zero byte in a line).\n"));
}

// Starts the tool under a 9000 KiB address-space limit (so its input goes
// through the work files), with the signals a user sends at their default,
// and stops it with `sig` after `delay`. Returns the wait status.
int run_and_signal(const testkit::ScratchDir& dir, const std::vector<std::string>& args, int sig,
                   std::chrono::microseconds delay) {
  testkit::StartOptions limited;
  limited.cwd = dir.path();
  limited.address_space_kib = 9000;
  const pid_t pid = testkit::start(kLinord, args, limited);
  std::this_thread::sleep_for(delay);
  kill(pid, sig);
  return testkit::wait_status(pid);
}

// SIGINT or SIGTERM at any moment of a run through the work files, onto the
// source or into an existing destination: the run ends by that signal, the
// source and the old destination are byte for byte as they were, and no
// hidden replacement or work file is left. A signal that comes once the
// result is in place leaves the whole result.
TEST(LinordSafety, InterruptedRunsLeaveEveryFileAsItWas) {
  if (testkit::sanitized(kLinord))
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
  std::string in, sorted;
  scrambled_lines(&in, &sorted);
  testkit::ScratchDir dir;
  dir.write("f.txt", in);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run_and_signal(dir, {"f.txt", "s.txt"}, 0, std::chrono::microseconds(0)), 0);
  const auto length = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
  ASSERT_TRUE(dir.read("s.txt") == sorted);

  std::mt19937 rnd(11);
  int stopped = 0;
  for (int round = 0; round < 12; ++round) {
    const bool in_place = round % 2 == 0;
    const int sig = round % 4 < 2 ? SIGINT : SIGTERM;
    dir.write("f.txt", in);
    dir.write("s.txt", "an earlier result\r\n");
    const auto delay = std::chrono::microseconds(rnd() % static_cast<unsigned>(length + 1));
    SCOPED_TRACE((in_place ? "in place, " : "into s.txt, ") + std::string(strsignal(sig)) +
                 " after " + std::to_string(delay.count()) + " us");
    const int status = run_and_signal(dir, {"f.txt", in_place ? "f.txt" : "s.txt"}, sig, delay);
    std::map<std::string, std::string> left = snapshot(dir.path());
    EXPECT_EQ(left.size(), 2u) << "a file was left behind: " << left.rbegin()->first;
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_TRUE(dir.read(in_place ? "f.txt" : "s.txt") == sorted);
      continue;
    }
    ++stopped;
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    // A signal just after the result was put in place finds it whole.
    const std::string source = dir.read("f.txt"), destination = dir.read("s.txt");
    if (in_place) {
      EXPECT_TRUE(source == in || source == sorted) << "the source holds neither";
    } else {
      EXPECT_TRUE(source == in) << "the source changed";
      EXPECT_TRUE(destination == "an earlier result\r\n" || destination == sorted)
          << "the destination holds " << destination.size() << " bytes of neither";
    }
  }
  EXPECT_GT(stopped, 0) << "no signal came while a run was going";
}

// A run that fails before it sorts (here: a stream cannot be kept in the
// temporary folder) leaves an existing destination as it was, and its
// message names the folder, not the source.
TEST(LinordSafety, EarlyFailureKeepsTheDestinationAndNamesWhatFailed) {
  testkit::ScratchDir dir;
  dir.write("o.txt", "an earlier result\r\n");
  testkit::RunOptions options;
  options.stdin_data = "b\na\n";
  options.env = {"TMPDIR=/nonexistent"};
  auto r = dir.run(kLinord, {"/dev/stdin", "o.txt"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, head("/dev/stdin", "o.txt") + crlf("Reading source file... \n"));
  EXPECT_EQ(r.err, "/nonexistent: No such file or directory\r\n");
  EXPECT_EQ(dir.read("o.txt"), "an earlier result\r\n");
  EXPECT_EQ(snapshot(dir.path()).size(), 1u);
}

}  // namespace
