// The only file that talks to Xlib and RandR.
#include "ddmodes/modes_x11.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>
#include <string>

#include "ddmodes/x11_logic.h"

namespace ddmodes {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ResourcesFree {
  void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};
struct XFreeDeleter {
  void operator()(void* data) const { XFree(data); }
};

// Bits per pixel of the screen's default depth, as the server stores
// pixels of that depth (a depth of 24 is usually kept in 32 bits).
std::uint32_t default_bits_per_pixel(Display* display, int screen) {
  int depth = DefaultDepth(display, screen);
  int count = 0;
  std::unique_ptr<XPixmapFormatValues, XFreeDeleter> formats(XListPixmapFormats(display, &count));
  for (int i = 0; formats && i < count; ++i)
    if (formats.get()[i].depth == depth)
      return static_cast<std::uint32_t>(formats.get()[i].bits_per_pixel);
  return static_cast<std::uint32_t>(depth);
}

class X11ModeSource final : public ModeSource {
 public:
  std::uint32_t create() override {
    // XDisplayName gives what XOpenDisplay(nullptr) tries: DISPLAY's value.
    name_ = XDisplayName(nullptr);
    display_.reset(XOpenDisplay(nullptr));
    if (!display_) return result_ = kNoDisplay;
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    // Listing every mode of the screen needs RandR 1.2 or later.
    if (!XRRQueryExtension(display_.get(), &event_base, &error_base) ||
        !XRRQueryVersion(display_.get(), &major, &minor) || major < 1 ||
        (major == 1 && minor < 2)) {
      display_.reset();
      return result_ = kNoRandr;
    }
    return result_ = kOk;
  }

  std::string create_failure_note() const override {
    return ddmodes::create_failure_note(result_, name_);
  }

  std::uint32_t enumerate(const ModeCallback& on_mode) override {
    Display* display = display_.get();
    int screen = DefaultScreen(display);
    std::unique_ptr<XRRScreenResources, ResourcesFree> resources(
        XRRGetScreenResources(display, RootWindow(display, screen)));
    if (!resources) return kNoResources;
    std::uint32_t bits = default_bits_per_pixel(display, screen);
    for (int i = 0; i < resources->nmode; ++i) {
      const XRRModeInfo& info = resources->modes[i];
      on_mode(Mode{info.width, info.height, bits,
                   refresh_rate(info.dotClock, info.hTotal, info.vTotal,
                                (info.modeFlags & RR_DoubleScan) != 0,
                                (info.modeFlags & RR_Interlace) != 0)});
    }
    return kOk;
  }

  // Closing the connection frees everything the server held for us, so no
  // reference can remain.
  std::uint32_t release() override {
    display_.reset();
    return kOk;
  }

 private:
  std::unique_ptr<Display, DisplayCloser> display_;
  std::string name_;
  std::uint32_t result_ = kOk;
};

}  // namespace

std::unique_ptr<ModeSource> make_x11_source() { return std::make_unique<X11ModeSource>(); }

}  // namespace ddmodes
