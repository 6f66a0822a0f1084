// guidflip: GUID text form <-> bytes in memory order. Ends with 0, unless
// its output, which is its whole result, could not be written.
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/console.h"
#include "cli/run.h"
#include "cli/status.h"
#include "guidflip/guidflip.h"

int main(int argc, char** argv) {
  return cli::run_main([&] {
    const std::vector<std::string> args = cli::arguments(argc, argv);
    if (cli::answer_about(args, {"guidflip", guidflip::kUsage})) return cli::kStatusSuccess;
    cli::out().write(guidflip::run(args));
    return cli::kStatusSuccess;
  });
}
