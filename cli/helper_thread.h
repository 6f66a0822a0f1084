// The one way a tool starts a second thread: an owner that always joins
// it, and that first raises the stop flag the thread's work watches when
// the caller leaves early, on a failure or while an exception unwinds. So
// a helper never outlives the objects it works on, provided its owner is
// declared after them. The helper runs with the interrupts blocked, so
// they always reach the main thread. Used by LINORD's bucket sort and
// split third pass, and by charstat's count of a file's second half.
#pragma once

#include <atomic>
#include <cstddef>

#include <pthread.h>

namespace cli {

class HelperThread {
 public:
  /// `stop` is the flag the helper's work watches; `stack_bytes` the
  /// helper's stack.
  HelperThread(std::atomic<bool>& stop, std::size_t stack_bytes)
      : stop_(stop), stack_(stack_bytes) {}
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;
  ~HelperThread() {
    if (running_) request_stop();
    join();
  }

  /// Runs `job()` on the helper thread; false when no thread can be had,
  /// and the caller then does the work itself. Starting asks for no
  /// memory beyond the stack, so it can be tried however short memory is.
  template <class Job>
  bool start(Job& job) {
    return start_thread([](void* j) { (*static_cast<Job*>(j))(); }, &job);
  }
  /// Waits for the helper to finish its job.
  void join();
  /// Tells the helper's work to stop as soon as it can.
  void request_stop() { stop_.store(true, std::memory_order_relaxed); }
  bool running() const { return running_; }

 private:
  bool start_thread(void (*body)(void*), void* job);
  static void* thread_main(void* self);

  std::atomic<bool>& stop_;
  std::size_t stack_;
  void (*body_)(void*) = nullptr;
  void* job_ = nullptr;
  pthread_t thread_{};
  bool running_ = false;
};

}  // namespace cli
