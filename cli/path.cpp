/*
 * Path helpers that work on names as text. real_target resolves a name with realpath and falls
 * back to the name unchanged. folder_part keeps everything through the last slash, so "/x" gives
 * "/".
 */
#include "cli/path.h"

#include <climits>
#include <cstdlib>

namespace cli {

std::string real_target(const std::string& target) {
  char real[PATH_MAX];
  return ::realpath(target.c_str(), real) != nullptr ? std::string(real) : target;
}

std::string folder_part(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace cli
