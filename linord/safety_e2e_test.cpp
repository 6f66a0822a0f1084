// The real LINORD executable against files that are not what it expects:
// names of its work files, links, FIFOs and other users' files where the
// work files go, bytes that text mode cannot read back, and interrupts.
// Whatever happens, no file but the destination of a successful run
// changes, and nothing waits for ever.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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

const std::string kExe = LINORD_EXE;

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
  std::vector<std::string> bounded = {"-s", "KILL", "10", kExe};
  bounded.insert(bounded.end(), args.begin(), args.end());
  return dir.run("/usr/bin/timeout", bounded);
}

// A source or destination that is a work file, and anything unfit standing
// where a work file goes, is refused before any file is touched: one
// message naming it, status 1, every file (and what a link points at) as it
// was, and the FIFOs and links still there.
TEST(LinordSafety, WorkFileNamesAndUnfitWorkFilesAreRefused) {
  const std::string services = "smtp 25/tcp\nhttp 80/tcp\nftp 21/tcp\n";
  auto is_work_file = [](const std::string& name, const char* work) {
    return name + " is the work file " + work +
           " of this folder: rename it or sort in another folder.\n";
  };
  auto not_a_work_file = [](const char* work, const char* what) {
    return std::string(work) + " is " + what +
           ", not a work file: remove it or sort in another folder.\n";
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
      {"LINORD.TMP links to a file",
       [](auto& d) { ASSERT_EQ(symlink("victim.txt", d.file("LINORD.TMP").c_str()), 0); },
       {"in.txt", "out.txt"},
       not_a_work_file("LINORD.TMP", "a symbolic link")},
      {"LINORD.SEK links to a file",
       [](auto& d) { ASSERT_EQ(symlink("victim.txt", d.file("LINORD.SEK").c_str()), 0); },
       {"in.txt", "out.txt"},
       not_a_work_file("LINORD.SEK", "a symbolic link")},
      {"LINORD.TMP is a FIFO",
       [](auto& d) { ASSERT_EQ(mkfifo(d.file("LINORD.TMP").c_str(), 0600), 0); },
       {"in.txt", "out.txt"},
       not_a_work_file("LINORD.TMP", "a FIFO")},
      {"LINORD.SEK is a FIFO",
       [](auto& d) { ASSERT_EQ(mkfifo(d.file("LINORD.SEK").c_str(), 0600), 0); },
       {"in.txt", "out.txt"},
       not_a_work_file("LINORD.SEK", "a FIFO")},
      {"LINORD.SEK is a folder",
       [](auto& d) { ASSERT_EQ(mkdir(d.file("LINORD.SEK").c_str(), 0700), 0); },
       {"in.txt", "out.txt"},
       not_a_work_file("LINORD.SEK", "a folder")},
      {"LINORD.TMP has a second name",
       [&](auto& d) {
         d.write("LINORD.TMP", services);
         ASSERT_EQ(link(d.file("LINORD.TMP").c_str(), d.file("keep.txt").c_str()), 0);
       },
       {"in.txt", "out.txt"},
       not_a_work_file("LINORD.TMP", "a file with other names")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testkit::ScratchDir dir;
    dir.write("in.txt", services);
    dir.write("out.txt", "an earlier result\r\n");
    dir.write("victim.txt", "the user's own file\n");
    c.set_up(dir);
    const auto before = snapshot(dir.path());
    auto r = run_bounded(dir, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, head(c.args[0], c.args[1]) + crlf(c.message));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// Another user's file where a work file goes is refused too; making one
// takes the rights of the super-user.
TEST(LinordSafety, AnotherUsersWorkFileIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
  testkit::ScratchDir dir;
  dir.write("in.txt", "b\na\nc\n");
  dir.write("LINORD.TMP", "someone else's lines\n");
  ASSERT_EQ(chown(dir.file("LINORD.TMP").c_str(), 65534, 65534), 0);
  const auto before = snapshot(dir.path());
  auto r = run_bounded(dir, {"in.txt", "out.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            head("in.txt", "out.txt") +
                crlf("LINORD.TMP is another user's file, not a work file: remove it or sort in "
                     "another folder.\n"));
  EXPECT_EQ(snapshot(dir.path()), before);
}

// Work files are the user's alone, whatever the umask and however old a
// leftover one was: seen while a run waits for its source.
TEST(LinordSafety, WorkFilesAreForTheUserAlone) {
  testkit::ScratchDir dir;
  dir.write("LINORD.SEK", "left by a crashed run");
  ASSERT_EQ(chmod(dir.file("LINORD.SEK").c_str(), 0666), 0);
  ASSERT_EQ(mkfifo(dir.file("lines").c_str(), 0600), 0);
  testkit::RunResult r;
  std::thread run([&] { r = run_bounded(dir, {"lines", "out.txt"}); });
  int fifo = open(dir.file("lines").c_str(), O_WRONLY);  // lets the run go on to its work files
  ASSERT_GE(fifo, 0);
  struct stat tmp {
  }, sek{};
  for (int i = 0; i < 500 && (stat(dir.file("LINORD.TMP").c_str(), &tmp) != 0 ||
                              stat(dir.file("LINORD.SEK").c_str(), &sek) != 0 || sek.st_size != 0);
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(tmp.st_mode & 07777, 0600u);
  EXPECT_EQ(sek.st_mode & 07777, 0600u);
  const std::string lines = "b\na\nc\n";
  EXPECT_EQ(write(fifo, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  close(fifo);
  run.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("out.txt"), "a\r\nb\r\nc\r\n");
  EXPECT_FALSE(dir.exists("LINORD.TMP"));
  EXPECT_FALSE(dir.exists("LINORD.SEK"));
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

// The lines of a stream that spilled to the work files and then failed are
// moved to a file of their own, named in the run's last message; a later
// run in that folder leaves that file alone, and it sorts like any other.
TEST(LinordSafety, KeptLinesOfAFailedStreamSurviveLaterRuns) {
  if (testkit::sanitized(kExe)) GTEST_SKIP() << "AddressSanitizer cannot run under ulimit -v";
  testkit::ScratchDir dir;
  std::string in, sorted;
  scrambled_lines(&in, &sorted);
  testkit::RunOptions options;
  options.shell_prefix = "ulimit -v 9000;";
  options.stdin_data = in;
  auto r = dir.run(kExe, {"/dev/stdin", "/dev/full"}, options);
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
  EXPECT_EQ(dir.run(kExe, {"other.txt"}).status, 0);
  EXPECT_EQ(dir.read(kept), kept_lines);
  r = dir.run(kExe, {kept, "rescued.txt"});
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
    auto r = dir.run(kExe, {"z.txt", "z.txt"});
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
  auto r = dir.run(kExe, {"z.txt", "s.txt"});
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
  auto r = dir.run(kExe, {"z.txt", "s.txt"});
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
  const pid_t pid = testkit::start(kExe, args, limited);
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
  if (testkit::sanitized(kExe))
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
  auto r = dir.run(kExe, {"/dev/stdin", "o.txt"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, head("/dev/stdin", "o.txt") + crlf("Reading source file... \n"));
  EXPECT_EQ(r.err, "/nonexistent: No such file or directory\r\n");
  EXPECT_EQ(dir.read("o.txt"), "an earlier result\r\n");
  EXPECT_EQ(snapshot(dir.path()).size(), 1u);
}

}  // namespace
