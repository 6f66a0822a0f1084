#include "cli/run.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "cli/console.h"
#include "cli/syserr.h"

namespace cli {
namespace {

// "<program>: <what>" on standard error. Formatted in a fixed buffer: it
// may run when memory is exhausted, so it must not allocate.
void report(const char* what) noexcept {
  const char* name = program_invocation_short_name;
  char line[512];
  int n = std::snprintf(line, sizeof line, "%s: %s\n", name && *name ? name : "error", what);
  if (n < 0) return;
  try {
    if (!err().at_line_start()) err().write("\n");
    err().write(std::string_view(
        line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1)));
  } catch (...) {
  }
}

}  // namespace

int finish(int status) {
  Console& console = out();
  if (console.flush() && console.ok()) return status;
  // Progress marks may have left standard error in mid-line.
  if (!err().at_line_start()) err().write("\n");
  print_system_error("standard output", console.error());
  return 1;
}

int run_main(const std::function<int()>& body) noexcept {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  int status = 1;
  try {
    // Both consoles get their buffers now, while memory is surely there.
    out();
    err();
    status = body();
  } catch (const std::bad_alloc&) {
    report(std::strerror(ENOMEM));
  } catch (const std::exception& e) {
    report(e.what());
  } catch (...) {
    report("unexpected failure");
  }
  try {
    return finish(status);
  } catch (...) {
    return 1;
  }
}

}  // namespace cli
