#include "ddmodes/modes.h"

#include <cstdio>

#include "ddmodes/modes_x11.h"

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

int run(ModeSource& source, const Emit& emit, const Emit& note) {
  emit(kTitle);
  if (std::uint32_t result = source.create(); result != kOk) {
    emit(format_error(kCreateError, result));
    // The result number alone does not tell a user which display failed.
    if (std::string text = source.create_failure_note(); !text.empty()) note(text);
    return 1;
  }
  // Each line goes out the moment its mode is reported; nothing is kept.
  std::uint32_t result = source.enumerate([&emit](const Mode& mode) { emit(format_mode(mode)); });
  if (result != kOk) emit(format_error(kEnumerateError, result));
  // A failed enumeration still releases the display.
  result = source.release();
  if (result != kOk) emit(format_error(kReleaseError, result));
  return 0;
}

// What the X display's mode source says and computes, apart from the Xlib
// calls in modes_x11.cpp, so it is tested and fuzzed without an X library.

std::string create_failure_note(std::uint32_t result, std::string_view display_name) {
  const char* pattern = result == kNoDisplay ? kNoDisplayNote
                        : result == kNoRandr ? kNoRandrNote
                                             : nullptr;
  if (!pattern) return {};
  // An empty DISPLAY names no display either: Xlib has no default.
  if (display_name.empty()) return result == kNoDisplay ? std::string(kDisplayNotSetNote) : "";
  std::string name(display_name);
  int n = std::snprintf(nullptr, 0, pattern, name.c_str());
  std::string text(static_cast<std::size_t>(n), '\0');
  std::snprintf(text.data(), text.size() + 1, pattern, name.c_str());
  return text;
}

std::uint32_t refresh_rate(std::uint64_t dot_clock, std::uint32_t h_total, std::uint32_t v_total,
                           bool double_scan, bool interlace) {
  double lines = v_total;
  if (double_scan) lines *= 2;
  if (interlace) lines /= 2;
  double dots_per_frame = lines * h_total;
  if (dots_per_frame <= 0) return 0;
  double hz = static_cast<double>(dot_clock) / dots_per_frame + 0.5;
  return hz >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(hz);
}

}  // namespace ddmodes
