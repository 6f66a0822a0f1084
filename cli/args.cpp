#include "cli/args.h"

#include "cli/console.h"

namespace cli {

std::vector<std::string> arguments(int argc, char** argv) {
  if (argc <= 1 || argv == nullptr) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool answer_about(const std::vector<std::string>& args, const About& about) {
  if (args.size() != 1) return false;
  if (args[0] == "--help") {
    // Several usage texts open with an empty line, which sets them off
    // from the banner they follow; alone, they start at once.
    std::string_view usage = about.usage;
    while (!usage.empty() && usage.front() == '\n') usage.remove_prefix(1);
    out().write(usage);
    if (!usage.empty() && usage.back() != '\n') out().write("\n");
    return true;
  }
  if (args[0] == "--version") {
    out().write(about.name);
    out().write(" " TREVIK_VERSION "\n");
    return true;
  }
  return false;
}

}  // namespace cli
