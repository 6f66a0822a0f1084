// The console text streams every tool prints through. Standard output and
// standard error are text streams: each LF of a message goes out as CR LF,
// while a "\r" stays a single CR, so message texts are written exactly as
// the tools word them. Standard error is flushed after every message;
// standard output at every line end when it is a terminal, and otherwise
// whenever a tool is about to touch a file (see show_console), so console
// text and file output keep their order even when both reach one place.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace cli {

class Writer;

class Console {
 public:
  /// `line_flush`: flush after every text holding a line end (a terminal).
  Console(int fd, bool autoflush, bool line_flush = false);
  /// A console writing through `writer`, which must outlive it: the
  /// standard streams keep theirs in static storage.
  Console(Writer& writer, bool autoflush, bool line_flush);
  /// A console that keeps its text in `memory` as the tool wrote it (LF
  /// line ends), so a test can see what a run says; it never fails.
  explicit Console(std::string& memory);
  ~Console();

  bool write(std::string_view text);
  bool put(char c) { return write(std::string_view(&c, 1)); }
  /// printf-style formatting, for texts whose format the tools quote.
  bool printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool flush();
  bool ok() const { return error() == 0; }
  /// errno of the first failed write, 0 when none failed.
  int error() const;
  /// True while text waits in the buffer.
  bool pending() const;
  /// True when nothing was written yet or the last text ended its line.
  bool at_line_start() const { return at_line_start_; }

 private:
  std::unique_ptr<Writer> own_;  // the writer, unless one was handed in
  Writer* writer_ = nullptr;     // null for a console in memory
  std::string* memory_ = nullptr;
  bool autoflush_;
  bool line_flush_;
  bool at_line_start_ = true;
};

/// Standard output, buffered; flushed at exit, before anything goes to
/// standard error, at every line end on a terminal, and before a tool
/// opens, reads or writes a file.
Console& out();
/// Standard error, unbuffered in effect.
Console& err();

/// Sends what standard output holds before the tool touches a file: the
/// file may be a FIFO that blocks, or the console itself (/dev/stdout).
/// A failure stays recorded in out() for final_status() to report.
void show_console();

}  // namespace cli
