// Test-only: start a program and let it run while the test acts on it
// (signals it, writes to its FIFO, drives its window). testkit::run is for
// a tool that runs to its end with its bytes captured; this is for the
// rest, so every test starts its processes the same way.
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
  // test's own. Standard input is always /dev/null.
  int console_fd = kQuiet;
  // When above 0, the child's address space is limited to this many KiB
  // (as `ulimit -v` does), so a tool takes its paths for little memory.
  long address_space_kib = 0;

  static constexpr int kQuiet = -1;
  static constexpr int kInherit = -2;
};

/// Starts `exe` (looked up in PATH when it has no "/") with `args` and
/// returns at once with its process id. SIGINT, SIGTERM, SIGHUP and SIGQUIT
/// are at their defaults and unblocked in the child, whatever the test
/// runner set. Throws
/// std::runtime_error when no process can be made; an exe that cannot be
/// started ends with status 127.
pid_t start(const std::string& exe, const std::vector<std::string>& args,
            const StartOptions& options = {});

/// Waits for `pid` to end and returns its raw wait status (WIFEXITED,
/// WTERMSIG and the like read it).
int wait_status(pid_t pid);

}  // namespace testkit
