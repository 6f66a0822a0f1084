// Files a run removes when it is interrupted. A tool that writes a new
// file (a replacement, a work file) names it here while the file exists;
// SIGINT, SIGTERM, SIGHUP or SIGQUIT then remove every named file and end
// the process by that same signal, as a Unix tool ends when it is stopped,
// so an interrupted run leaves no half-written or hidden file behind.
#pragma once

#include <signal.h>

#include <string>

namespace cli {

/// Catches SIGINT, SIGTERM, SIGHUP and SIGQUIT, unless the process was
/// started with the signal ignored (a command run with nohup or in the
/// background keeps ignoring it). Idempotent.
void remove_on_interrupt_install();

/// Blocks SIGINT, SIGTERM, SIGHUP and SIGQUIT in the calling thread for as
/// long as it lives, then restores the previous mask; a signal that arrived
/// meanwhile is handled at that point. Hold one from before a file is created
/// until its name is armed in a RemoveOnInterrupt.
///
/// A thread started while one is held inherits the block for its whole
/// life, which is how a tool's helper threads are started: the signals then
/// always reach the main thread, where a held block means something.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t previous_;
  bool restore_ = false;
};

/// A point where a test may catch a run in the act: when the environment
/// variable TREVIK_STOP_AT equals `name`, the process stops itself with
/// SIGSTOP there, and goes on when sent SIGCONT. Tests use it to signal a
/// run at one exact moment; without the variable it does nothing.
void stop_point(const char* name);

/// One file named for removal on an interrupt, for as long as this object
/// lives or until forget(). The name is copied into a fixed slot, since
/// the signal handler may neither allocate nor take a lock; a name that
/// finds no free slot or does not fit is simply not covered.
class RemoveOnInterrupt {
 public:
  RemoveOnInterrupt() = default;
  explicit RemoveOnInterrupt(const std::string& path);
  RemoveOnInterrupt(RemoveOnInterrupt&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  RemoveOnInterrupt& operator=(RemoveOnInterrupt&& other) noexcept;
  RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
  RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;
  ~RemoveOnInterrupt() { forget(); }

  /// The file is no longer removed on an interrupt: call it after the file
  /// was renamed into place or deleted.
  void forget();

 private:
  int slot_ = -1;
};

}  // namespace cli
