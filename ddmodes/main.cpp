// ddmodes: lists the X display's modes on the console.
#include "cli/console.h"
#include "cli/run.h"
#include "cli/status.h"
#include "ddmodes/modes.h"
#include "ddmodes/modes_x11.h"

int main() {
  return cli::run_main([] {
    auto source = ddmodes::make_x11_source();
    ddmodes::Ending ending = ddmodes::run(
        *source, [](std::string_view text) { cli::out().write(text); },
        [](std::string_view text) { cli::err().write(text); });
    return ending == ddmodes::Ending::kListed ? cli::kStatusSuccess : cli::kStatusFailure;
  });
}
