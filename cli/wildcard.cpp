#include "cli/wildcard.h"

#include <glob.h>

namespace cli {

std::vector<std::string> expand_wildcards(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.find_first_of("*?") == std::string::npos) {
      args.push_back(std::move(arg));
      continue;
    }
    glob_t found{};
    int rc = ::glob(arg.c_str(), GLOB_NOESCAPE, nullptr, &found);
    if (rc == 0 && found.gl_pathc > 0) {
      for (std::size_t k = 0; k < found.gl_pathc; ++k) args.emplace_back(found.gl_pathv[k]);
    } else {
      args.push_back(std::move(arg));
    }
    ::globfree(&found);
  }
  return args;
}

}  // namespace cli
