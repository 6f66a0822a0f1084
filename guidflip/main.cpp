// guidflip: GUID text form <-> bytes in memory order. Ends with 0, unless
// its output, which is its whole result, could not be written.
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/run.h"
#include "guidflip/guidflip.h"

int main(int argc, char** argv) {
  return cli::run_main([&] {
    cli::out().write(guidflip::run(std::vector<std::string>(argv + 1, argv + argc)));
    return 0;
  });
}
