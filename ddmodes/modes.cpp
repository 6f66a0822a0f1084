#include "ddmodes/modes.h"

#include <cstdio>

namespace ddmodes {
namespace {

// Every format here has four or fewer 32-bit numbers, so 80 bytes always do.
template <typename... Values>
std::string format(const char* pattern, Values... values) {
  char line[80];
  int n = std::snprintf(line, sizeof line, pattern, values...);
  return std::string(line, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string format_error(const char* pattern, std::uint32_t result) {
  return format(pattern, static_cast<unsigned>(result), static_cast<unsigned>(result));
}

}  // namespace

std::string format_mode(const Mode& mode) {
  return format(kModeLine, static_cast<unsigned>(mode.width), static_cast<unsigned>(mode.height),
                static_cast<unsigned>(mode.bits_per_pixel),
                static_cast<unsigned>(mode.refresh_rate));
}

Ending run(ModeSource& source, cli::Console& out, cli::Console& note) {
  out.write(kTitle);
  if (std::uint32_t result = source.create(); result != kOk) {
    out.write(format_error(kCreateError, result));
    // The result number alone does not tell a user which display failed.
    if (std::string text = source.create_failure_note(); !text.empty()) note.write(text);
    return Ending::kNoDisplay;
  }
  // Each line goes out the moment its mode is reported; nothing is kept.
  std::uint32_t result =
      source.enumerate([&out](const Mode& mode) { out.write(format_mode(mode)); });
  if (result != kOk) out.write(format_error(kEnumerateError, result));
  // A failed enumeration still releases the display.
  result = source.release();
  if (result != kOk) out.write(format_error(kReleaseError, result));
  return Ending::kListed;
}

}  // namespace ddmodes
