// One way to end a run. Every tool's main hands its body to run_main, so
// lost console output, a closed pipe and an escaping exception end the
// same way in every tool: one line on standard error and status 1, never
// a false status 0 and never a death by signal.
#pragma once

#include <functional>
#include <string_view>

namespace cli {

/// Flushes standard output and returns `status`; when any console output
/// was lost, prints "standard output: <the system's reason>" on standard
/// error and returns 1 instead.
int final_status(int status) noexcept;

/// Runs `body` and ends through final_status(). SIGPIPE and SIGXFSZ are ignored
/// first, so a reader that went away or a file size limit shows up as a
/// failed write the tool reports. An exception that escapes `body` (out of
/// memory included) prints "<program>: <what>" on standard error and ends
/// with status 1. A tool that has its own out-of-memory text passes it as
/// `out_of_memory`; it then goes to standard output instead.
int run_main(const std::function<int()>& body, std::string_view out_of_memory = {}) noexcept;

}  // namespace cli
