// The system error message: "name: <the operating system's text>" and a
// line end on standard error, the one format every tool uses for failures
// of the operating system.
#pragma once

#include <string_view>

namespace cli {

/// Prints `prefix`, ": ", strerror(error) and a line end on standard error.
void print_system_error(std::string_view prefix, int error);

}  // namespace cli
