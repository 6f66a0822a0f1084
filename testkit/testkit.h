// Test-only helpers: run a built tool in a scratch directory with given
// standard input, and capture its exact stdout and stderr bytes and its
// exit status. Shared by every end-to-end test of the suite.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testkit {

/// Whether this test program runs under the thread checker. There every
/// byte a thread touches costs many times over, and what it looks for is
/// how threads hand work to each other: a property test may run a few
/// cases that stand for the rest, which the other builds run in full.
#ifdef __SANITIZE_THREAD__
inline constexpr bool kThreadChecked = true;
#else
inline constexpr bool kThreadChecked = false;
#endif

/// The thread counts a test of a tool's second thread runs with: one and
/// two, and under the thread checker two alone, since a run on one thread
/// gives it nothing to check.
inline std::vector<unsigned> thread_counts() {
  if (kThreadChecked) return {2};
  return {1, 2};
}

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number when killed
};

struct RunOptions {
  std::string cwd;               // empty: the current directory
  std::string stdin_data;        // fed to standard input, then closed
  std::vector<std::string> env;  // extra NAME=VALUE entries
  std::string shell_prefix;      // e.g. "ulimit -v 131072;" runs via /bin/sh
  // Standard input stays open after stdin_data went in, as a writer with
  // more to come keeps its pipe, until the tool has ended.
  bool stdin_stays_open = false;
  // When above 0, a tool still running after this many milliseconds is
  // killed (status 128 + 9), so a tool that waits for ever fails a test
  // instead of hanging it.
  int kill_after_ms = 0;
};

/// The path of the built tool `name`: in $TREVIK_TOOLS_DIR when that is
/// set (so one compiled test runs against the tools of any build), else
/// in this build's bin/. A tool that is not there fails the run that
/// starts it: run() throws, and the test fails; it is never skipped.
std::string tool(std::string_view name);

/// True when the executable `exe` was built with a sanitizer, which
/// reserves far more address space than any ulimit -v a test sets.
bool sanitized(const std::string& exe);

/// Runs `exe` with `args` and waits for it. Throws std::runtime_error
/// when `exe` is not an executable file.
RunResult run(const std::string& exe, const std::vector<std::string>& args,
              const RunOptions& options = {});

/// A fresh directory under $TMPDIR (or /tmp), removed with its contents.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  /// path() + "/" + name
  std::string file(std::string_view name) const;
  void write(std::string_view name, std::string_view bytes) const;
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;
  /// Runs a tool with this directory as its working directory.
  RunResult run(const std::string& exe, const std::vector<std::string>& args,
                RunOptions options = {}) const;

 private:
  std::string path_;
};

/// A RunOptions::shell_prefix that sends the tool's standard output to the
/// file "console" and starts, in the background, a writer that waits (5 s
/// at most) until "console" shows `marker`, notes in the file "seen"
/// whether it did ("1\n"), then runs the shell command `write`, which fills
/// the tool's FIFO. It proves the tool showed its console text before it
/// waited on the FIFO; the writer gives up in the end, so no test hangs.
std::string fifo_writer_after(std::string_view marker, std::string_view write);

/// Whole file contents, read in large blocks, so files of many megabytes
/// cost little; throws std::runtime_error when it cannot be read.
std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);

/// The names in `folder`, sorted, hidden ones included, "." and ".." not.
std::vector<std::string> names_in(const std::string& folder);

/// "\n" turned into "\r\n": the console and text-file form of a text.
std::string crlf(std::string_view text);

}  // namespace testkit
