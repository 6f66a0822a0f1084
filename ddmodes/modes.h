// ddmodes: lists the display modes that the display offers, one line per
// mode in the order the display reports them. The display sits behind
// ModeSource (create, enumerate, release), so the order of the calls, the
// line format and the failure reports are tested with a fake display.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cli/console.h"

namespace ddmodes {

inline constexpr std::string_view kTitle = "\nTrevik: List of DirectDraw modes:\n\n";
inline constexpr const char* kModeLine = "%6u x %-6u %3u bpp %5u Hz\n";
inline constexpr const char* kCreateError = "Error: DirectDrawCreate returns %u 0x%X\n";
inline constexpr const char* kEnumerateError = "Error: EnumDisplayModes returns %u 0x%X\n";
inline constexpr const char* kReleaseError = "Error: Release returns %u 0x%X\n";

/// 0 is success for every call of ModeSource; any other value is reported.
inline constexpr std::uint32_t kOk = 0;

struct Mode {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bits_per_pixel = 0;
  std::uint32_t refresh_rate = 0;  // Hz, 0 when the display gives none
};

/// A display that can list its modes. create() comes first; enumerate() and
/// release() are called only after it returned kOk, release() exactly once.
class ModeSource {
 public:
  using ModeCallback = std::function<void(const Mode&)>;
  virtual ~ModeSource() = default;
  virtual std::uint32_t create() = 0;
  /// Calls `on_mode` for each mode, in order, before it returns.
  virtual std::uint32_t enumerate(const ModeCallback& on_mode) = 0;
  /// Returns the references left, kOk when none.
  virtual std::uint32_t release() = 0;
  /// After a failed create(): a line that tells the user what stood in the
  /// way (which display could not be opened), or "" when there is none.
  virtual std::string create_failure_note() const { return {}; }
};

/// One mode's line: "   640 x 480     32 bpp    60 Hz\n".
std::string format_mode(const Mode& mode);

/// How a run ended: the display could not be created, or its modes were
/// listed (an enumeration or release failure is reported in the list).
enum class Ending { kListed, kNoDisplay };

/// The whole run: title, modes, failure reports to `out`, each piece as
/// soon as it is known; the source's note on a failed create to `note`
/// (standard error), after the creation error.
Ending run(ModeSource& source, cli::Console& out, cli::Console& note);

}  // namespace ddmodes
