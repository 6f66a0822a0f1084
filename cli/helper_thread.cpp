#include "cli/helper_thread.h"

#include "cli/interrupt.h"

namespace cli {

bool HelperThread::start_thread(void (*body)(void*), void* job) {
  if (running_) return false;
  body_ = body;
  job_ = job;
  pthread_attr_t attr;
  if (::pthread_attr_init(&attr) != 0) return false;
  ::pthread_attr_setstacksize(&attr, stack_);
  // The helper keeps the interrupts blocked for its whole life, so they
  // always reach the main thread, where a file being made holds them.
  InterruptsHeld held;
  running_ = ::pthread_create(&thread_, &attr, &HelperThread::thread_main, this) == 0;
  ::pthread_attr_destroy(&attr);
  return running_;
}

void* HelperThread::thread_main(void* self) {
  auto* owner = static_cast<HelperThread*>(self);
  owner->body_(owner->job_);
  return nullptr;
}

void HelperThread::join() {
  if (running_) ::pthread_join(thread_, nullptr);
  running_ = false;
}

}  // namespace cli
