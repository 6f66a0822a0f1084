// guidflip: GUID text form <-> bytes in memory order. Always ends with 0.
#include <string>
#include <vector>

#include "cli/console.h"
#include "guidflip/guidflip.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  cli::out().write(guidflip::run(args));
  cli::out().flush();
  return 0;
}
