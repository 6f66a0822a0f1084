// What the X display's mode source says and computes, apart from the Xlib
// calls: its result codes, the notes a failed create() leaves, and the
// refresh rate of a mode's timings. Plain computation, so the tests and the
// fuzzer of the mode list reach it without linking an X library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ddmodes {

/// create() results of the X display (any value but kOk is a failure).
inline constexpr std::uint32_t kNoDisplay = 1;  // $DISPLAY names no reachable X server
inline constexpr std::uint32_t kNoRandr = 2;    // the server lacks the RandR extension
/// enumerate() result when the server gives no screen resources.
inline constexpr std::uint32_t kNoResources = 1;

/// The notes on standard error after a failed create(). %s is the display's
/// name as DISPLAY gives it.
inline constexpr std::string_view kDisplayNotSetNote =
    "ddmodes: cannot open the display: DISPLAY is not set\n";
inline constexpr const char* kNoDisplayNote = "ddmodes: cannot open the display %s\n";
inline constexpr const char* kNoRandrNote =
    "ddmodes: the display %s lacks RandR 1.2, which lists its modes\n";

/// The note for a failed create() with `result`, for the display named
/// `display_name` (the value of DISPLAY; empty when it is not set).
std::string create_failure_note(std::uint32_t result, std::string_view display_name);

/// Refresh rate in Hz from a mode's timings, rounded to the nearest whole
/// number; 0 when the timings give none. Doubled scan draws every line
/// twice, an interlaced frame has half the lines per field.
std::uint32_t refresh_rate(std::uint64_t dot_clock, std::uint32_t h_total, std::uint32_t v_total,
                           bool double_scan, bool interlace);

}  // namespace ddmodes
