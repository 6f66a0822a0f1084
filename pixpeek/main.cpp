// PixPeek: shows a screen file in a window; the rest of the command line
// is the file's path, taken as it stands.
#include <span>
#include <string_view>

#include "cli/args.h"
#include "cli/console.h"
#include "cli/run.h"
#include "cli/status.h"
#include "pixpeek/viewer.h"
#include "pixpeek/window_gtk.h"

namespace {

// The viewer takes the rest of its command line as the path of one screen
// file; without one it asks for the file in a dialog.
constexpr std::string_view kUsage =
    "Usage: PixPeek [screen-file]\n"
    "Shows a ZX Spectrum screen (6912 bytes) in a window; without a file\n"
    "it asks for one. A right click switches between 256x192 and 512x384.\n";

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main([&] {
    if (cli::answer_about(cli::arguments(argc, argv), {"PixPeek", kUsage}))
      return cli::kStatusSuccess;
    std::string path = pixpeek::command_line_path(pixpeek::raw_command_line(
        std::span<const char* const>(argv, static_cast<std::size_t>(argc))));
    auto platform = pixpeek::make_gtk_platform();
    if (!platform) {
      cli::err().write(pixpeek::kNoDisplayText);
      return cli::kStatusFailure;
    }
    // The window's own code once it closed; a start-up that ended early
    // (no memory, the palette refused, no file chosen) is a failure.
    return pixpeek::run_viewer(*platform, path).value_or(cli::kStatusFailure);
  });
}
