// Test-only: the one way a test starts a process. start() returns at once,
// so the test can act on the program while it runs (signal it, write to its
// FIFO, drive its window); testkit::run starts a tool through it too and
// captures its bytes until it ends.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testkit {

struct StartOptions {
  std::string cwd;               // empty: the current directory
  std::vector<std::string> env;  // extra NAME=VALUE entries
  // Standard output and error both go to this descriptor (e.g. the write
  // end of a pipe); kQuiet sends them to /dev/null, kInherit leaves the
  // test's own.
  int console_fd = kQuiet;
  // Standard error goes here instead of console_fd, unless kSameAsConsole.
  int error_fd = kSameAsConsole;
  // Standard input comes from this descriptor; kQuiet: /dev/null.
  int input_fd = kQuiet;
  // When above 0, the child's address space is limited to this many KiB
  // (as `ulimit -v` does), so a tool takes its paths for little memory.
  long address_space_kib = 0;
  // Shell commands run first (e.g. "ulimit -f 8;"); the shell then replaces
  // itself with the program, whose arguments travel as positional
  // parameters, so nothing in them is taken as shell syntax.
  std::string shell_prefix;

  static constexpr int kQuiet = -1;
  static constexpr int kInherit = -2;
  static constexpr int kSameAsConsole = -3;
};

/// Starts `exe` (looked up in PATH when it has no "/") with `args` and
/// returns at once with its process id. SIGINT, SIGTERM, SIGHUP, SIGQUIT and
/// SIGPIPE are at their defaults and unblocked in the child, whatever the
/// test runner set (testkit::run ignores SIGPIPE in the test itself). Throws
/// std::runtime_error when no process can be made; an exe that cannot be
/// started ends with status 127.
pid_t start(const std::string& exe, const std::vector<std::string>& args,
            const StartOptions& options = {});

/// Waits for `pid` to end and returns its raw wait status (WIFEXITED,
/// WTERMSIG and the like read it).
int wait_status(pid_t pid);

}  // namespace testkit
