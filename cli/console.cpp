#include "cli/console.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "cli/format.h"
#include "cli/stream.h"

namespace cli {

Console::Console(int fd, bool autoflush, bool line_flush)
    : own_(std::make_unique<Writer>(fd, Mode::kText, 1 << 16)),
      writer_(own_.get()),
      autoflush_(autoflush),
      line_flush_(line_flush) {}

Console::Console(Writer& writer, bool autoflush, bool line_flush)
    : writer_(&writer), autoflush_(autoflush), line_flush_(line_flush) {}

Console::Console(std::string& memory) : memory_(&memory), autoflush_(false), line_flush_(false) {}

Console::~Console() = default;

bool Console::flush() { return memory_ != nullptr || writer_->flush(); }
int Console::error() const { return memory_ != nullptr ? 0 : writer_->error(); }
bool Console::pending() const { return memory_ == nullptr && writer_->pending(); }

bool Console::write(std::string_view text) {
  if (!text.empty()) at_line_start_ = text.back() == '\n';
  if (memory_ != nullptr) {
    memory_->append(text);
    return true;
  }
  if (autoflush_) out().flush();  // keep the two streams in order on a terminal
  bool ok = writer_->write(text);
  if (autoflush_ || (line_flush_ && text.find('\n') != std::string_view::npos))
    ok = writer_->flush() && ok;
  return ok;
}

bool Console::printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool ok = vformat_to([this](std::string_view text) { return write(text); }, format, args);
  va_end(args);
  return ok;
}

// The consoles' buffers are static: a tool must be able to say that memory
// ran out, and to end through final_status(), when not one more byte can be had.
Console& out() {
  static char buffer[1 << 16];
  static Writer writer(STDOUT_FILENO, Mode::kText, buffer);
  static Console console(writer, false, ::isatty(STDOUT_FILENO) == 1);
  return console;
}

Console& err() {
  static char buffer[1 << 12];
  static Writer writer(STDERR_FILENO, Mode::kText, buffer);
  static Console console(writer, true, false);
  return console;
}

void show_console() {
  Console& console = out();
  if (console.pending()) console.flush();
}

}  // namespace cli
