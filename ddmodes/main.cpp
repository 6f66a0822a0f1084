// ddmodes: lists the X display's modes on the console.
#include <string_view>

#include "cli/args.h"
#include "cli/console.h"
#include "cli/run.h"
#include "cli/status.h"
#include "ddmodes/modes.h"
#include "ddmodes/modes_x11.h"

namespace {

// The lister takes no arguments.
constexpr std::string_view kUsage =
    "Usage: ddmodes\n"
    "Lists the display modes of the X display: width x height, bits per\n"
    "pixel and refresh rate.\n";

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main([&] {
    // When answer_about handles the arguments, the run ends successfully before any display is
    // opened.
    if (cli::answer_about(cli::arguments(argc, argv), {"ddmodes", kUsage}))
      return cli::kStatusSuccess;
    auto source = ddmodes::make_x11_source();
    ddmodes::Ending ending = ddmodes::run(*source, cli::out(), cli::err());
    // Only a failed create() yields kNoDisplay; enumeration or release failures are printed in the
    // list yet still exit with success.
    return ending == ddmodes::Ending::kListed ? cli::kStatusSuccess : cli::kStatusFailure;
  });
}
