// Test-only: a private virtual X server (Xvfb) for the window and display
// tests of ddmodes and PixPeek, and a child process that keeps running
// while a test drives its window. The server picks a free display number
// itself, so test binaries can run side by side, and it is stopped when
// the object goes.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace xtest {

/// A running process, terminated (SIGTERM, then waited for) when dropped
/// unless it has ended already.
class Child {
 public:
  /// `env` entries (NAME=VALUE) are added to the child's environment. A
  /// quiet child writes its stdout and stderr to /dev/null.
  Child(const std::string& exe, const std::vector<std::string>& args,
        const std::vector<std::string>& env, bool quiet = true);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  /// Waits up to `timeout_ms` for the exit. The exit status (128 + signal
  /// when killed), or -1 while it is still running.
  int wait_exit(int timeout_ms);

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

class VirtualDisplay {
 public:
  /// Starts Xvfb with one screen of `screen` (WIDTHxHEIGHTxDEPTH) and waits
  /// at most 10 s until it accepts connections.
  explicit VirtualDisplay(const std::string& screen = "1024x768x24");

  /// Whether the server runs; when not, problem() says why.
  bool ok() const { return !display_.empty(); }
  const std::string& problem() const { return problem_; }
  /// "DISPLAY=:N", for a child's environment.
  std::string env() const { return "DISPLAY=" + display_; }

  /// Runs an X client (xdotool, xwininfo, import) on this display and
  /// returns its stdout, or nothing when it fails.
  std::string client(const std::string& exe, const std::vector<std::string>& args) const;

  /// Asks the window `id` (decimal, as xdotool prints it) to close, the way
  /// a window manager's close button does: a WM_DELETE_WINDOW message, which
  /// no X client program on the machine sends without a window manager.
  /// Whether the message went out.
  bool close_window(const std::string& id) const;

 private:
  std::string display_;
  std::string problem_;
  std::optional<Child> server_;
};

/// Polls `probe`, 20 ms apart at first and less often as the wait goes
/// on (up to 320 ms), until it returns true or `timeout_ms` passes;
/// whether it came true. Windows appear after an unknown delay on a busy
/// machine, so tests wait for them instead of sleeping a fixed time.
bool wait_until(const std::function<bool()>& probe, int timeout_ms = 10000);

}  // namespace xtest
