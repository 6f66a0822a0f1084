#include "cli/wildcard.h"

#include <glob.h>

#include "cli/args.h"

namespace cli {
namespace {

// glob(3) also knows "[...]" classes and backslash escapes, which would let
// a name with brackets match some other file ("[a].txt" naming "a.txt").
// Only "*" and "?" are patterns here, so every "[", "]" and "\" is escaped
// and glob matches it as the character itself.
std::string only_star_and_question(const std::string& arg) {
  std::string pattern;
  pattern.reserve(arg.size() * 2);
  for (char c : arg) {
    if (c == '[' || c == ']' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

}  // namespace

std::vector<std::string> expand_wildcards(int argc, char** argv) {
  return expand_wildcards(arguments(argc, argv));
}

std::vector<std::string> expand_wildcards(std::vector<std::string> words) {
  std::vector<std::string> args;
  for (std::string& arg : words) {
    if (arg.find_first_of("*?") == std::string::npos) {
      args.push_back(std::move(arg));
      continue;
    }
    glob_t found{};
    int rc = ::glob(only_star_and_question(arg).c_str(), 0, nullptr, &found);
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
