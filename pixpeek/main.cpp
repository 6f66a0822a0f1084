// PixPeek: shows a screen file in a window; the rest of the command line
// is the file's path, taken as it stands.
#include <span>

#include "cli/console.h"
#include "cli/run.h"
#include "cli/status.h"
#include "pixpeek/viewer.h"
#include "pixpeek/window_gtk.h"

int main(int argc, char** argv) {
  return cli::run_main([&] {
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
