#include "cli/syserr.h"

#include <cstring>
#include <string>

#include "cli/console.h"

namespace cli {

void print_system_error(std::string_view prefix, int error) {
  std::string line(prefix);
  line += ": ";
  line += std::strerror(error);
  line += '\n';
  err().write(line);
}

}  // namespace cli
