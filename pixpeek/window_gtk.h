// The viewer's window system on Linux: a GTK 3 window, GTK message boxes
// and the GTK file chooser. Only window_gtk.cpp sees GTK; this header
// uses standard types.
#pragma once

#include <memory>

#include "pixpeek/viewer.h"

namespace pixpeek {

/// Connects to the display; nothing when there is no display to show on.
std::unique_ptr<Platform> make_gtk_platform();

}  // namespace pixpeek
