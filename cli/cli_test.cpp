#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cli/args.h"
#include "cli/file.h"
#include "cli/io.h"
#include "cli/input.h"
#include "cli/interrupt.h"
#include "cli/destination.h"
#include "cli/output.h"
#include "cli/replacement.h"
#include "cli/pair.h"
#include "cli/wildcard.h"
#include "testkit/testkit.h"

namespace {

std::vector<std::string> expand(std::vector<std::string> args) {
  std::vector<char*> argv{const_cast<char*>("tool")};
  for (std::string& a : args) argv.push_back(a.data());
  return cli::expand_wildcards(static_cast<int>(argv.size()), argv.data());
}

// execve allows a program to start with no argv[0] at all; it then has no
// arguments, where argv + 1 would point past the end of argv.
TEST(Arguments, SkipTheProgramNameIfThereIsOne) {
  char name[] = "tool", first[] = "a", second[] = "";
  char* argv[] = {name, first, second, nullptr};
  EXPECT_EQ(cli::arguments(3, argv), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(cli::arguments(1, argv), std::vector<std::string>{});
  char* none[] = {nullptr};
  EXPECT_EQ(cli::arguments(0, none), std::vector<std::string>{});
  EXPECT_EQ(cli::expand_wildcards(0, none), std::vector<std::string>{});
}

TEST(Wildcards, ExpandSortedAndKeepUnmatched) {
  testkit::ScratchDir dir;
  for (const char* name : {"b.scr", "a.scr", "c.txt", "B.scr"}) dir.write(name, "x");
  const std::string d = dir.path() + "/";
  EXPECT_EQ(
      expand({d + "*.scr", "plain", d + "?.txt"}),
      (std::vector<std::string>{d + "B.scr", d + "a.scr", d + "b.scr", "plain", d + "c.txt"}));
  EXPECT_EQ(expand({d + "*.zzz"}), std::vector<std::string>{d + "*.zzz"});
  EXPECT_EQ(expand({""}), std::vector<std::string>{""});
  // A backslash is an ordinary character, not an escape.
  EXPECT_EQ(expand({d + "\\*"}), std::vector<std::string>{d + "\\*"});
}

// Only "*" and "?" are wildcards: brackets and backslashes in a pattern
// match themselves, never a class of characters or an escaped one.
TEST(Wildcards, BracketsAndBackslashesAreOrdinary) {
  testkit::ScratchDir dir;
  for (const char* name : {"a1", "b1", "x1", "[ax]1", "q\\1", "q1"}) dir.write(name, "x");
  const std::string d = dir.path() + "/";
  struct Case {
    std::string pattern;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"[ax]?", {"[ax]1"}},
      {"[ax]*", {"[ax]1"}},
      {"[ab]*", {"[ab]*"}},  // a class would match a1 and b1
      {"[!a]?", {"[!a]?"}},
      {"q\\?", {"q\\1"}},  // the backslash is a character of the name
      {"?1", {"a1", "b1", "q1", "x1"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> want;
    for (const std::string& name : c.want) want.push_back(d + name);
    EXPECT_EQ(expand({d + c.pattern}), want) << c.pattern;
  }
}

TEST(SameFile, ComparesDeviceAndInode) {
  testkit::ScratchDir dir;
  dir.write("one", "1");
  dir.write("two", "1");
  EXPECT_TRUE(cli::same_file(dir.file("one"), dir.file("one")));
  EXPECT_TRUE(cli::same_file(dir.file("one"), dir.path() + "/./one"));
  EXPECT_FALSE(cli::same_file(dir.file("one"), dir.file("two")));
  EXPECT_FALSE(cli::same_file(dir.file("one"), dir.file("missing")));
  ASSERT_EQ(link(dir.file("one").c_str(), dir.file("hard").c_str()), 0);
  EXPECT_TRUE(cli::same_file(dir.file("one"), dir.file("hard")));
}

TEST(File, OpenFailuresReturnErrno) {
  testkit::ScratchDir dir;
  int err = 0;
  EXPECT_FALSE(cli::File::open_read(dir.file("missing"), &err).is_open());
  EXPECT_EQ(err, ENOENT);
  EXPECT_FALSE(cli::File::open_read(dir.path(), &err).is_open());
  EXPECT_EQ(err, EISDIR);
  EXPECT_FALSE(cli::File::open_write(dir.file("no/such/dir"), &err).is_open());
  EXPECT_EQ(err, ENOENT);
}

TEST(ReadFull, FillsFromAPipeThatTrickles) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  cli::File read_end(fds[0]);
  cli::File write_end(fds[1]);
  ASSERT_EQ(cli::write_all(write_end.fd(), "abc", 3), 0);
  ASSERT_EQ(cli::write_all(write_end.fd(), "de", 2), 0);
  write_end.close();
  char buf[8];
  int err = 0;
  EXPECT_EQ(cli::read_full(read_end.fd(), buf, 4, &err), 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  EXPECT_EQ(cli::read_full(read_end.fd(), buf, 4, &err), 1);
  EXPECT_EQ(cli::read_full(read_end.fd(), buf, 4, &err), 0);
  EXPECT_EQ(cli::read_full(-1, buf, 4, &err), -1);
  EXPECT_EQ(err, EBADF);
}

TEST(OpenInput, RegularFilesKnowTheirSizeStreamsDoNot) {
  testkit::ScratchDir dir;
  dir.write("f", "hello");
  int err = 0;
  cli::Input f = cli::open_input(dir.file("f"), &err);
  ASSERT_TRUE(f.file.is_open());
  EXPECT_FALSE(f.stream);
  EXPECT_EQ(f.size, 5u);
  // /proc files report size 0 and still have content.
  cli::Input proc = cli::open_input("/proc/self/status", &err);
  ASSERT_TRUE(proc.file.is_open());
  EXPECT_TRUE(proc.stream);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  std::thread writer([&] { testkit::write_file(dir.file("fifo"), "from a fifo"); });
  cli::Input fifo = cli::open_input(dir.file("fifo"), &err);
  ASSERT_TRUE(fifo.file.is_open());
  EXPECT_TRUE(fifo.stream);
  cli::SpoolFailure spooled = cli::spool(fifo);
  writer.join();
  EXPECT_EQ(spooled.error, 0);
  EXPECT_FALSE(fifo.stream);
  EXPECT_EQ(fifo.size, 11u);
  char buf[32];
  EXPECT_EQ(cli::read_full(fifo.file.fd(), buf, sizeof buf, &err), 11);
  EXPECT_EQ(std::string(buf, 11), "from a fifo");
  // The spool is unnamed: nothing is left in the temporary folder's view of us.
  EXPECT_EQ(testkit::names_in(dir.path()), (std::vector<std::string>{"f", "fifo"}));

  for (auto [path, want] : {std::pair{dir.path(), EISDIR}, {dir.file("missing"), ENOENT}}) {
    err = 0;
    EXPECT_FALSE(cli::open_input(path, &err).file.is_open()) << path;
    EXPECT_EQ(err, want) << path;
  }
}

TEST(CreateOutput, RefusesTheInputItselfBeforeTouchingIt) {
  testkit::ScratchDir dir;
  dir.write("in", "keep me");
  ASSERT_EQ(symlink("in", dir.file("link").c_str()), 0);
  const std::string in = dir.file("in");
  for (const std::string& name : {in, dir.file("link"), dir.path() + "/./in"}) {
    cli::Output o = cli::create_output(name, &in);
    EXPECT_EQ(o.failure, cli::OutputFailure::kSameFile) << name;
    EXPECT_FALSE(o.file.is_open());
  }
  EXPECT_EQ(dir.read("in"), "keep me");
  cli::Output fresh = cli::create_output(dir.file("out"), &in);
  EXPECT_EQ(fresh.failure, cli::OutputFailure::kNone);
  EXPECT_TRUE(fresh.file.is_open());
  cli::Output nowhere = cli::create_output(dir.file("no/such/folder"));
  EXPECT_EQ(nowhere.failure, cli::OutputFailure::kOpen);
  EXPECT_EQ(nowhere.error, ENOENT);
}

// The output is created only after the input opened, and never over it.
TEST(OpenPair, OpensTheInputFirstAndNeverTheInputAsOutput) {
  testkit::ScratchDir dir;
  dir.write("in", "keep me");
  dir.write("out", "old");
  struct Case {
    std::string in, out;
    cli::CopyFailure failure;
    int error;
  };
  const Case cases[] = {
      {"missing", "out", cli::CopyFailure::kOpenInput, ENOENT},
      {"in", "./in", cli::CopyFailure::kSameFile, 0},
      {"in", "no/dir/out", cli::CopyFailure::kOpenOutput, ENOENT},
  };
  for (const Case& c : cases) {
    cli::FilePair pair = cli::open_pair(dir.file(c.in), dir.file(c.out));
    EXPECT_EQ(pair.failure, c.failure) << c.in << " " << c.out;
    EXPECT_EQ(pair.error, c.error) << c.in << " " << c.out;
    EXPECT_FALSE(pair.input.file.is_open());
    EXPECT_FALSE(pair.output.is_open());
  }
  EXPECT_EQ(dir.read("in"), "keep me");
  EXPECT_EQ(dir.read("out"), "old");
  cli::FilePair pair = cli::open_pair(dir.file("in"), dir.file("out"));
  EXPECT_EQ(pair.failure, cli::CopyFailure::kNone);
  EXPECT_TRUE(pair.input.file.is_open() && pair.output.is_open());
  EXPECT_EQ(dir.read("out"), "");
}

TEST(Replacement, TargetIsEitherWholeOldOrWholeNew) {
  testkit::ScratchDir dir;
  dir.write("t", "old");
  ASSERT_EQ(chmod(dir.file("t").c_str(), 0640), 0);
  ASSERT_EQ(symlink("t", dir.file("link").c_str()), 0);
  int err = 0;
  {
    // Abandoned half-way (a failure): the target stays, the new file goes.
    cli::Replacement r = cli::Replacement::create(dir.file("t"), &err);
    ASSERT_TRUE(r.is_open());
    ASSERT_EQ(cli::write_all(r.fd(), "partial", 7), 0);
  }
  EXPECT_EQ(dir.read("t"), "old");
  EXPECT_EQ(testkit::names_in(dir.path()), (std::vector<std::string>{"link", "t"}));

  // Committed through the link: the file it names gets the new bytes and
  // keeps its permission bits; the link stays a link.
  cli::Replacement r = cli::Replacement::create(dir.file("link"), &err);
  ASSERT_TRUE(r.is_open());
  ASSERT_EQ(cli::write_all(r.fd(), "new bytes", 9), 0);
  EXPECT_EQ(dir.read("t"), "old");  // nothing visible before the commit
  EXPECT_EQ(r.commit(), 0);
  EXPECT_EQ(dir.read("t"), "new bytes");
  struct stat st;
  ASSERT_EQ(lstat(dir.file("t").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(lstat(dir.file("link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(testkit::names_in(dir.path()), (std::vector<std::string>{"link", "t"}));

  err = 0;
  EXPECT_FALSE(cli::Replacement::create(dir.file("no/such/t"), &err).is_open());
  EXPECT_EQ(err, ENOENT);
}

TEST(Destination, RegularOutputsChangeOnlyAtTheCommit) {
  testkit::ScratchDir dir;
  dir.write("src", "source");
  dir.write("other", "old other");
  const std::string src = dir.file("src");
  int err = 0;
  // Onto the source: nothing changes until the commit puts the whole result in place.
  cli::Destination onto = cli::Destination::open(src, &src, &err);
  ASSERT_TRUE(onto.is_open());
  EXPECT_TRUE(onto.replaces_source());
  ASSERT_EQ(cli::write_all(onto.fd(), "result", 6), 0);
  EXPECT_EQ(dir.read("src"), "source");
  EXPECT_EQ(onto.commit(), 0);
  EXPECT_EQ(dir.read("src"), "result");
  // Another file, with or without a source: the same, and a run that
  // gives up leaves it as it was.
  for (const std::string* source : {&src, static_cast<const std::string*>(nullptr)}) {
    {
      cli::Destination abandoned = cli::Destination::open(dir.file("other"), source, &err);
      ASSERT_TRUE(abandoned.is_open());
      ASSERT_EQ(cli::write_all(abandoned.fd(), "partial", 7), 0);
    }
    EXPECT_EQ(dir.read("other"), "old other");
    cli::Destination other = cli::Destination::open(dir.file("other"), source, &err);
    ASSERT_TRUE(other.is_open());
    EXPECT_FALSE(other.replaces_source());
    EXPECT_EQ(dir.read("other"), "old other");
    ASSERT_EQ(cli::write_all(other.fd(), "new", 3), 0);
    EXPECT_EQ(other.commit(), 0);
    EXPECT_EQ(dir.read("other"), "new");
    dir.write("other", "old other");
  }
  // A new name that is given up is never created.
  { cli::Destination fresh = cli::Destination::open(dir.file("fresh"), &src, &err); }
  EXPECT_EQ(testkit::names_in(dir.path()), (std::vector<std::string>{"other", "src"}));
  EXPECT_FALSE(cli::Destination::open(dir.file("no/such"), &src, &err).is_open());
  EXPECT_EQ(err, ENOENT);
}

TEST(Destination, OtherFilesAreWrittenInPlace) {
  testkit::ScratchDir dir;
  dir.write("t", "old");
  ASSERT_EQ(link(dir.file("t").c_str(), dir.file("second name").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  int err = 0;
  // A file of two names: both must keep showing the one file.
  cli::Destination linked = cli::Destination::open(dir.file("t"), nullptr, &err);
  ASSERT_TRUE(linked.is_open());
  EXPECT_FALSE(linked.replaces());
  ASSERT_EQ(cli::write_all(linked.fd(), "new", 3), 0);
  EXPECT_EQ(linked.commit(), 0);
  EXPECT_EQ(dir.read("second name"), "new");
  // A device is written, never replaced by a file.
  cli::Destination device = cli::Destination::open("/dev/null", nullptr, &err);
  ASSERT_TRUE(device.is_open());
  EXPECT_FALSE(device.replaces());
  EXPECT_EQ(device.commit(), 0);
  EXPECT_TRUE(cli::same_fifo(dir.file("fifo"), dir.file("fifo")));
  EXPECT_FALSE(cli::same_fifo(dir.file("t"), dir.file("t")));
  EXPECT_FALSE(cli::same_fifo(dir.file("fifo"), dir.file("t")));
}

// An interrupt removes the files named at that moment, and only those, and
// the process then ends by the signal itself.
TEST(RemoveOnInterrupt, RemovesNamedFilesAndEndsByTheSignal) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    testkit::ScratchDir dir;
    for (const char* name : {"named", "forgotten", "other"}) dir.write(name, "x");
    pid_t pid = fork();
    if (pid == 0) {
      for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(s, SIG_DFL);
      const rlimit no_core = {0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      cli::remove_on_interrupt_install();
      cli::RemoveOnInterrupt named(dir.file("named"));
      cli::RemoveOnInterrupt forgotten(dir.file("forgotten"));
      forgotten.forget();
      raise(sig);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << sig;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(testkit::names_in(dir.path()), (std::vector<std::string>{"forgotten", "other"}));
  }
}

// A signal that arrives while interrupts are held waits: the file made
// meanwhile is armed by the time it acts, and goes with it. A thread started
// under the hold keeps the signals blocked; the holder gets its mask back.
TEST(InterruptsHeld, DefersTheSignalUntilReleased) {
  testkit::ScratchDir dir;
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGTERM, SIG_DFL);
    cli::remove_on_interrupt_install();
    std::optional<cli::RemoveOnInterrupt> armed;
    bool thread_blocked = false;
    {
      cli::InterruptsHeld held;
      std::thread([&] {
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        thread_blocked = sigismember(&mask, SIGINT) && sigismember(&mask, SIGTERM) &&
                         sigismember(&mask, SIGHUP) && sigismember(&mask, SIGQUIT);
      }).join();
      raise(SIGTERM);
      testkit::write_file(dir.file("made"), "x");
      testkit::write_file(dir.file("reached"), thread_blocked ? "blocked" : "open");
      armed.emplace(dir.file("made"));
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(testkit::names_in(dir.path()), (std::vector<std::string>{"reached"}));
  EXPECT_EQ(testkit::read_file(dir.file("reached")), "blocked");
}

}  // namespace
