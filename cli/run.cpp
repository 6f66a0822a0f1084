#include "cli/run.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "cli/console.h"
#include "cli/status.h"

namespace cli {
namespace {

// The tool's own out-of-memory text, when it has one.
std::string_view g_out_of_memory;

// "<prefix>: <what>" on standard error, starting a line of its own.
// Formatted in a fixed buffer: it may run when memory is exhausted, so it
// must not allocate.
void report(const char* prefix, const char* what) noexcept {
  char line[512];
  int n = std::snprintf(line, sizeof line, "%s: %s\n", prefix, what);
  if (n < 0) return;
  try {
    if (!err().at_line_start()) err().write("\n");
    err().write(std::string_view(
        line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1)));
  } catch (...) {
  }
}

const char* program_name() noexcept {
  const char* name = program_invocation_short_name;
  return name && *name ? name : "error";
}

void report_out_of_memory() noexcept {
  if (g_out_of_memory.empty()) {
    report(program_name(), std::strerror(ENOMEM));
    return;
  }
  try {
    out().write(g_out_of_memory);
  } catch (...) {
  }
}

// One message for an exception that ended the run.
void report_exception(const std::exception_ptr& current) noexcept {
  if (!current) {
    report_out_of_memory();  // see on_terminate
    return;
  }
  try {
    std::rethrow_exception(current);
  } catch (const std::bad_alloc&) {
    report_out_of_memory();
  } catch (const std::exception& e) {
    report(program_name(), e.what());
  } catch (...) {
    report(program_name(), "unexpected failure");
  }
}

// When memory is so short that even the runtime's reserve for exceptions
// could not be had at start-up, a failed allocation cannot be thrown and
// ends here, with no exception, instead of in run_main's handler: still
// one message and status 1, never an abort.
[[noreturn]] void on_terminate() noexcept {
  // Rethrowing to learn what the exception was may itself fail for want
  // of memory and come back here: the second time, say only that.
  static bool again = false;
  if (again) {
    report_out_of_memory();
  } else {
    again = true;
    report_exception(std::current_exception());
  }
  std::_Exit(final_status(kStatusFailure));
}

}  // namespace

int final_status(int status) noexcept {
  Console& console = out();
  bool flushed = false;
  try {
    flushed = console.flush();
  } catch (...) {
  }
  if (flushed) return status;
  report("standard output", std::strerror(console.error() != 0 ? console.error() : EIO));
  return kStatusFailure;
}

int run_main(const std::function<int()>& body, std::string_view out_of_memory) noexcept {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  g_out_of_memory = out_of_memory;
  std::set_terminate(on_terminate);
  int status = kStatusFailure;
  try {
    status = body();
  } catch (...) {
    report_exception(std::current_exception());
  }
  return final_status(status);
}

}  // namespace cli
