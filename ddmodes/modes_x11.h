// The mode source of a real X display: the modes its RandR extension
// reports. Only modes_x11.cpp sees Xlib; this header uses standard types.
#pragma once

#include <cstdint>
#include <memory>

#include "ddmodes/modes.h"

namespace ddmodes {

/// create() results of the X display (any value but kOk is a failure).
inline constexpr std::uint32_t kNoDisplay = 1;  // $DISPLAY names no reachable X server
inline constexpr std::uint32_t kNoRandr = 2;    // the server lacks the RandR extension
/// enumerate() result when the server gives no screen resources.
inline constexpr std::uint32_t kNoResources = 1;

/// The display named by $DISPLAY.
std::unique_ptr<ModeSource> make_x11_source();

/// Refresh rate in Hz from a mode's timings, rounded to the nearest whole
/// number; 0 when the timings give none. Doubled scan draws every line
/// twice, an interlaced frame has half the lines per field.
std::uint32_t refresh_rate(std::uint64_t dot_clock, std::uint32_t h_total, std::uint32_t v_total,
                           bool double_scan, bool interlace);

}  // namespace ddmodes
