// End-to-end: how the tools that write over a named file (LINORD and
// txtclean into a destination or onto their source, RASTOR and monoscr
// onto their input) treat that file, as root and as an ordinary user: what
// it keeps, what is refused, and that a failure or a stop leaves it whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "testkit/process.h"
#include "testkit/testkit.h"

namespace {

using testkit::crlf;

const std::string kLinord = LINORD_EXE;
const std::string kTxtclean = TXTCLEAN_EXE;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr gid_t kUsers = 100;  // the ordinary user's supplementary group

// Runs the tool as uid 65534, group nogroup, with the supplementary group
// users, as an ordinary user runs it.
constexpr char kAsUser[] = "exec setpriv --reuid=65534 --regid=65534 --groups=100 \"$0\" \"$@\";";

const char kSource[] = "c\nb\na";

// What each tool makes of kSource: sorted lines, or the same lines cleaned.
struct Tool {
  const char* name;
  std::string exe;
  std::string result;
};
const Tool kTools[] = {{"LINORD", kLinord, crlf("a\nb\nc\n")},
                       {"txtclean", kTxtclean, crlf("c\nb\na\n")}};

// A scratch folder that the ordinary user may write in.
struct UserDir : testkit::ScratchDir {
  UserDir() { chmod(path().c_str(), 0777); }
  void give(const std::string& name, gid_t group = kNogroup) const {
    ASSERT_EQ(chown(file(name).c_str(), kNobody, group), 0) << name;
  }
};

bool root() { return geteuid() == 0; }

std::string command_output(const std::string& command) {
  std::string text;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    pclose(p);
  }
  return text;
}

std::string acl_of(const std::string& path) { return command_output("getfacl -cp " + path); }

std::string tag_of(const std::string& path) {
  char value[64];
  ssize_t n = getxattr(path.c_str(), "user.tag", value, sizeof value);
  return n < 0 ? "" : std::string(value, static_cast<std::size_t>(n));
}

// An existing file the user may not write is refused as opening it would
// be, before the run starts and with the file untouched; sorted onto
// itself it is still replaced, and root may write it, as a shell
// redirection may.
TEST(DestinationE2e, WriteProtectedDestination) {
  if (!root()) GTEST_SKIP() << "becoming the ordinary user needs root";
  for (const Tool& tool : kTools) {
    struct Case {
      bool as_user;
      bool in_place;
      bool refused;
    };
    for (Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
      SCOPED_TRACE(std::string(tool.name) + (c.as_user ? " user" : " root") +
                   (c.in_place ? " in place" : ""));
      UserDir dir;
      dir.write("s.txt", kSource);
      dir.write("ro", c.in_place ? kSource : "OLD\n");
      dir.give("s.txt");
      dir.give("ro");
      ASSERT_EQ(chmod(dir.file("ro").c_str(), 0444), 0);
      testkit::RunOptions options;
      if (c.as_user) options.shell_prefix = kAsUser;
      auto r = dir.run(tool.exe, {c.in_place ? "ro" : "s.txt", "ro"}, options);
      if (c.refused) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, crlf("ro: Permission denied\n"));
        EXPECT_EQ(dir.read("ro"), "OLD\n");
      } else {
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(dir.read("ro"), tool.result);
      }
      struct stat st;
      ASSERT_EQ(stat(dir.file("ro").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0444u);
      EXPECT_EQ(testkit::names_in(dir.path()), (std::vector<std::string>{"ro", "s.txt"}));
    }
  }
}

// A replaced file keeps its group, its ACL (and so its group bits) and its
// extended attributes, into another file and onto itself alike.
TEST(DestinationE2e, ReplacedFileKeepsGroupAclAndAttributes) {
  if (!root()) GTEST_SKIP() << "becoming the ordinary user needs root";
  for (const Tool& tool : kTools) {
    for (bool in_place : {false, true}) {
      SCOPED_TRACE(std::string(tool.name) + (in_place ? " in place" : ""));
      UserDir dir;
      dir.write("s.txt", kSource);
      dir.write("f", in_place ? kSource : "OLD\n");
      dir.give("s.txt");
      dir.give("f", kUsers);
      ASSERT_EQ(chmod(dir.file("f").c_str(), 0640), 0);
      ASSERT_EQ(system(("setfacl -m u:root:rw " + dir.file("f")).c_str()), 0);
      // tmpfs before Linux 6.6 keeps no user attributes: then only the rest is checked.
      const bool xattrs = setxattr(dir.file("f").c_str(), "user.tag", "kept", 4, 0) == 0;
      if (!xattrs) {
        ASSERT_EQ(errno, ENOTSUP);
      }
      const std::string acl = acl_of(dir.file("f"));
      ASSERT_NE(acl.find("user:root:rw-"), std::string::npos) << acl;
      ASSERT_NE(acl.find("group::r--"), std::string::npos) << acl;

      testkit::RunOptions options;
      options.shell_prefix = kAsUser;
      auto r = dir.run(tool.exe, {in_place ? "f" : "s.txt", "f"}, options);
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(dir.read("f"), tool.result);
      struct stat st;
      ASSERT_EQ(stat(dir.file("f").c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, kNobody);
      EXPECT_EQ(st.st_gid, kUsers);
      EXPECT_EQ(acl_of(dir.file("f")), acl);
      if (xattrs) {
        EXPECT_EQ(tag_of(dir.file("f")), "kept");
      }
      EXPECT_EQ(testkit::names_in(dir.path()), (std::vector<std::string>{"f", "s.txt"}));
    }
  }
}

// Set-id bits go as a plain write by the user takes them: a twin of the
// destination written by the shell shows which.
TEST(DestinationE2e, SetIdBitsGoAsAPlainWriteTakesThem) {
  if (!root()) GTEST_SKIP() << "becoming the ordinary user needs root";
  for (const Tool& tool : kTools) {
    for (mode_t mode : {06755, 06745}) {
      SCOPED_TRACE(std::string(tool.name) + " " + std::to_string(mode));
      UserDir dir;
      dir.write("s.txt", kSource);
      for (const char* name : {"out", "twin"}) {
        dir.write(name, "OLD\n");
        dir.give(name);
        ASSERT_EQ(chmod(dir.file(name).c_str(), mode), 0);
      }
      testkit::RunOptions options;
      options.shell_prefix = kAsUser;
      ASSERT_EQ(dir.run("/bin/sh", {"-c", "echo new >twin"}, options).status, 0);
      auto r = dir.run(tool.exe, {"s.txt", "out"}, options);
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(dir.read("out"), tool.result);
      struct stat out, twin;
      ASSERT_EQ(stat(dir.file("out").c_str(), &out), 0);
      ASSERT_EQ(stat(dir.file("twin").c_str(), &twin), 0);
      EXPECT_NE(twin.st_mode & 07777, mode);
      EXPECT_EQ(out.st_mode & 07777, twin.st_mode & 07777);
    }
  }
}

// The new file is made in the destination's folder, whose default ACL it
// takes at first: a destination without ACL entries gets none from there.
TEST(DestinationE2e, FolderDefaultAclDoesNotWidenAReplacedFile) {
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    testkit::ScratchDir dir;
    ASSERT_EQ(system(("setfacl -d -m u:65534:rw " + dir.path()).c_str()), 0);
    dir.write("s.txt", kSource);
    dir.write("out", "OLD\n");
    ASSERT_EQ(system(("setfacl -b " + dir.file("out")).c_str()), 0);
    ASSERT_EQ(chmod(dir.file("out").c_str(), 0600), 0);
    const std::string acl = acl_of(dir.file("out"));
    ASSERT_EQ(acl.find("65534"), std::string::npos) << acl;
    auto r = dir.run(tool.exe, {"s.txt", "out"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(dir.read("out"), tool.result);
    EXPECT_EQ(acl_of(dir.file("out")), acl);
  }
}

// A group the user may not give a new file (the user is not in it): a
// separate destination is written directly, so it stays the same file
// with its group; onto itself the run is refused and the source kept.
TEST(DestinationE2e, GroupThatCannotBeKept) {
  if (!root()) GTEST_SKIP() << "becoming the ordinary user needs root";
  for (const Tool& tool : kTools) {
    for (bool in_place : {false, true}) {
      SCOPED_TRACE(std::string(tool.name) + (in_place ? " in place" : ""));
      UserDir dir;
      dir.write("s.txt", kSource);
      const std::string before = in_place ? kSource : "OLD\n";
      dir.write("f", before);
      dir.give("s.txt");
      dir.give("f", 0);  // group root
      ASSERT_EQ(chmod(dir.file("f").c_str(), 0664), 0);
      struct stat old;
      ASSERT_EQ(stat(dir.file("f").c_str(), &old), 0);

      testkit::RunOptions options;
      options.shell_prefix = kAsUser;
      auto r = dir.run(tool.exe, {in_place ? "f" : "s.txt", "f"}, options);
      struct stat now;
      ASSERT_EQ(stat(dir.file("f").c_str(), &now), 0);
      EXPECT_EQ(now.st_ino, old.st_ino);
      EXPECT_EQ(now.st_gid, 0u);
      if (in_place) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, crlf("f: Operation not permitted\n"));
        EXPECT_EQ(dir.read("f"), before);
      } else {
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(dir.read("f"), tool.result);
      }
      EXPECT_EQ(testkit::names_in(dir.path()), (std::vector<std::string>{"f", "s.txt"}));
    }
  }
}

// A file bound over the destination's name cannot be renamed onto: it is
// written directly, both as a separate destination and onto itself.
TEST(DestinationE2e, BindMountedDestinationIsWritten) {
  if (!root()) GTEST_SKIP() << "a bind mount needs root";
  for (const Tool& tool : kTools) {
    for (bool in_place : {false, true}) {
      SCOPED_TRACE(std::string(tool.name) + (in_place ? " in place" : ""));
      testkit::ScratchDir dir;
      dir.write("s.txt", kSource);
      dir.write("src", in_place ? kSource : "OLD\n");
      dir.write("tgt", "");
      if (mount(dir.file("src").c_str(), dir.file("tgt").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mounts here";
      auto r = dir.run(tool.exe, {in_place ? "tgt" : "s.txt", "tgt"});
      EXPECT_EQ(umount(dir.file("tgt").c_str()), 0);
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(dir.read("src"), tool.result);
      EXPECT_EQ(testkit::names_in(dir.path()), (std::vector<std::string>{"s.txt", "src", "tgt"}));
    }
  }
}

// A name as long as a folder allows can be replaced: the hidden new file
// takes a shortened form of it.
TEST(DestinationE2e, LongestNamesAreReplaced) {
  const std::string name(250, 'n');
  for (const Tool& tool : kTools) {
    for (bool in_place : {false, true}) {
      SCOPED_TRACE(std::string(tool.name) + (in_place ? " in place" : ""));
      testkit::ScratchDir dir;
      dir.write("s.txt", kSource);
      dir.write(name, in_place ? kSource : "OLD\n");
      auto r = dir.run(tool.exe, {in_place ? name : "s.txt", name});
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(dir.read(name), tool.result);
      EXPECT_EQ(testkit::names_in(dir.path()), (std::vector<std::string>{name, "s.txt"}));
    }
  }
}

// A stream source with no output name is refused before it is read (a
// FIFO with no writer would keep the run waiting), and nothing is made.
TEST(DestinationE2e, StreamSourceNeedsAnOutputName) {
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    testkit::ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.file("lines").c_str(), 0600), 0);
    testkit::RunOptions options;
    options.kill_after_ms = 20000;
    auto r = dir.run(tool.exe, {"lines"}, options);
    EXPECT_EQ(r.status, 1);
    const std::string message =
        tool.exe == kLinord
            ? "lines is not a regular file: give a dstfile to sort it into.\n"
            : "lines is not a regular file: give an output_file to clean it into.\n";
    EXPECT_NE((tool.exe == kLinord ? r.out : r.err).find(crlf(message)), std::string::npos)
        << r.out << r.err;
    EXPECT_EQ(testkit::names_in(dir.path()), (std::vector<std::string>{"lines"}));
  }
}

// A signal that comes the moment the hidden new file exists finds it
// already named for removal: the run ends by the signal and leaves the
// folder as it found it. The run stops itself right after the create
// (TREVIK_STOP_AT); the signal is sent while it is stopped and acts as it
// goes on.
TEST(DestinationE2e, SignalRightAfterTheCreateLeavesNothing) {
  const rlimit no_core = {0, 0};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);  // SIGQUIT would leave a core
  struct Case {
    const Tool* tool;
    bool in_place;
    int sig;
  };
  const Case cases[] = {{&kTools[0], false, SIGTERM}, {&kTools[0], true, SIGQUIT},
                        {&kTools[1], true, SIGTERM},  {&kTools[1], false, SIGQUIT},
                        {&kTools[1], true, SIGINT},   {&kTools[0], false, SIGHUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool->name) + (c.in_place ? " in place " : " ") +
                 std::to_string(c.sig));
    testkit::ScratchDir dir;
    dir.write("s.txt", kSource);
    dir.write("out", "OLD\n");
    testkit::StartOptions options;
    options.cwd = dir.path();
    options.env = {"TREVIK_STOP_AT=replacement-created"};
    const pid_t pid = testkit::start(c.tool->exe, {"s.txt", c.in_place ? "s.txt" : "out"}, options);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    bool made = false;
    for (const std::string& name : testkit::names_in(dir.path()))
      made = made || name.find(".new-") != std::string::npos;
    EXPECT_TRUE(made) << "the new file exists at the stop";
    kill(pid, c.sig);
    kill(pid, SIGCONT);
    status = testkit::wait_status(pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.sig);
    EXPECT_EQ(testkit::names_in(dir.path()), (std::vector<std::string>{"out", "s.txt"}));
    EXPECT_EQ(dir.read("out"), "OLD\n");
    EXPECT_EQ(dir.read("s.txt"), kSource);
  }
}

}  // namespace
