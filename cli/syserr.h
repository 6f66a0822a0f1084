// The system error message: "name: <the operating system's text>" and a
// line end on standard error, the one format every tool uses for failures
// of the operating system. The text is built here and nowhere else, also
// where it goes to a message box or stands alone after a name on its line.
#pragma once

#include <string>
#include <string_view>

namespace cli {

class Console;

/// `prefix`, ": " and strerror(error), without a line end: for a message
/// that goes somewhere other than standard error (a message box).
std::string system_message(std::string_view prefix, int error);

/// Prints `prefix`, ": ", strerror(error) and a line end on standard error.
void print_system_error(std::string_view prefix, int error);
/// The same on `console`, for a run that is handed its consoles.
void print_system_error(Console& console, std::string_view prefix, int error);

/// Prints strerror(error) alone and a line end on standard error, for a
/// tool that has already printed the name it belongs to on its line.
void print_system_text(int error);

}  // namespace cli
