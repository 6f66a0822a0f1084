/*
 * Formats the note left by a failed create() and computes a mode's refresh rate from its timings,
 * with no Xlib call.
 */
#include "ddmodes/x11_logic.h"

#include <cstdio>

namespace ddmodes {

std::string create_failure_note(std::uint32_t result, std::string_view display_name) {
  const char* pattern = result == kNoDisplay ? kNoDisplayNote
                        : result == kNoRandr ? kNoRandrNote
                                             : nullptr;
  // Only kNoDisplay and kNoRandr have a note; any other result gives an empty string.
  if (!pattern) return {};
  // An empty DISPLAY names no display either: Xlib has no default.
  if (display_name.empty()) return result == kNoDisplay ? std::string(kDisplayNotSetNote) : "";
  std::string name(display_name);
  // The first snprintf only measures the text; the second writes it into a string of exactly that
  // length.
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
  // Adding 0.5 before truncating rounds to the nearest Hz: a 148500000 clock over 2200 by 1125
  // dots gives 60.5, so 60; rates past the uint32 range clamp to its maximum.
  double hz = static_cast<double>(dot_clock) / dots_per_frame + 0.5;
  return hz >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(hz);
}

}  // namespace ddmodes
