#include "cli/console.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace cli {

bool Console::write(std::string_view text) {
  if (autoflush_) out().flush();  // keep the two streams in order on a terminal
  bool ok = writer_.write(text);
  if (autoflush_) ok = writer_.flush() && ok;
  return ok;
}

bool Console::printf(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return false;
  if (static_cast<std::size_t>(n) < sizeof small) return write(std::string_view(small, n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  return write(std::string_view(big.data(), static_cast<std::size_t>(n)));
}

Console& out() {
  static Console console(STDOUT_FILENO, false);
  return console;
}

Console& err() {
  static Console console(STDERR_FILENO, true);
  return console;
}

int finish_console(int status, std::string_view failure) {
  if (out().flush()) return status;
  err().write(failure);
  return 1;
}

}  // namespace cli
