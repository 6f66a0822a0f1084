#include "cli/interrupt.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace cli {
namespace {

// A replacement and two work files at most in any tool, with room to spare.
constexpr int kSlots = 8;

struct Slot {
  // kFree, kFilling (being written, not yet for the handler) or kArmed.
  std::atomic<int> state{0};
  char path[PATH_MAX];
};
constexpr int kFree = 0, kFilling = 1, kArmed = 2;

Slot g_slots[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void remove_and_end(int sig) {
  const int saved = errno;
  for (Slot& s : g_slots)
    if (s.state.load(std::memory_order_acquire) == kArmed) ::unlink(s.path);
  // The default action, not an exit status, tells the shell the run was
  // stopped (status 130 for SIGINT). The signal is blocked while this
  // handler runs, so it ends the process as the handler returns.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
  errno = saved;
}

}  // namespace

void remove_on_interrupt_install() {
  for (int sig : kSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    if (old.sa_handler == SIG_IGN || old.sa_handler == remove_and_end) continue;
    struct sigaction sa {};
    sa.sa_handler = remove_and_end;
    ::sigemptyset(&sa.sa_mask);
    // While one file is removed, another of the signals must not end the
    // process half-way.
    for (int other : kSignals) ::sigaddset(&sa.sa_mask, other);
    ::sigaction(sig, &sa, nullptr);
  }
}

InterruptsHeld::InterruptsHeld() {
  sigset_t block;
  ::sigemptyset(&block);
  for (int sig : kSignals) ::sigaddset(&block, sig);
  restore_ = ::pthread_sigmask(SIG_BLOCK, &block, &previous_) == 0;
}

InterruptsHeld::~InterruptsHeld() {
  if (restore_) ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void stop_point(const char* name) {
  const char* wanted = std::getenv("TREVIK_STOP_AT");
  if (wanted != nullptr && std::strcmp(wanted, name) == 0) ::raise(SIGSTOP);
}

RemoveOnInterrupt::RemoveOnInterrupt(const std::string& path) {
  if (path.empty() || path.size() >= PATH_MAX) return;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel))
      continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].state.store(kArmed, std::memory_order_release);
    slot_ = i;
    return;
  }
}

RemoveOnInterrupt& RemoveOnInterrupt::operator=(RemoveOnInterrupt&& other) noexcept {
  if (this != &other) {
    forget();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void RemoveOnInterrupt::forget() {
  if (slot_ < 0) return;
  g_slots[slot_].state.store(kFree, std::memory_order_release);
  slot_ = -1;
}

}  // namespace cli
