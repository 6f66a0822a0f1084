// The console text streams every tool prints through. Standard output and
// standard error are text streams: each LF of a message goes out as CR LF,
// while a "\r" stays a single CR, so message texts are written exactly as
// the tools word them. Standard error is flushed after every message.
#pragma once

#include <string_view>

#include "cli/stream.h"

namespace cli {

class Console {
 public:
  Console(int fd, bool autoflush) : writer_(fd, Mode::kText, 1 << 16), autoflush_(autoflush) {}

  bool write(std::string_view text);
  bool put(char c) { return write(std::string_view(&c, 1)); }
  /// printf-style formatting, for texts whose format the tools quote.
  bool printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool flush() { return writer_.flush(); }
  bool ok() const { return writer_.ok(); }

 private:
  Writer writer_;
  bool autoflush_;
};

/// Standard output, buffered; flushed at exit, before anything goes to
/// standard error, and wherever a tool must show text before it waits.
Console& out();
/// Standard error, unbuffered in effect.
Console& err();

/// Ends a run: flushes standard output and returns `status`, or, when the
/// console output could not be written, prints `failure` on standard error
/// and returns 1, so lost output never ends with status 0.
int finish_console(int status, std::string_view failure);

}  // namespace cli
