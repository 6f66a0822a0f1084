// The mode source of a real X display: the modes its RandR extension
// reports. Only modes_x11.cpp sees Xlib; what the source says and computes
// apart from Xlib is in x11_logic.h, so the mode list's tests link no X
// library.
#pragma once

#include <memory>

#include "ddmodes/modes.h"

namespace ddmodes {

/// The display named by $DISPLAY.
std::unique_ptr<ModeSource> make_x11_source();

}  // namespace ddmodes
