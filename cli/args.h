// The command line as every tool reads it, and the two questions every
// Linux user asks a program first: "--help" and "--version".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

/// argv[1..argc-1]: the arguments after the program's name. A program
/// started with no argv[0] at all (argc 0, which execve allows) has none.
std::vector<std::string> arguments(int argc, char** argv);

/// What a tool tells about itself.
struct About {
  std::string_view name;   // the executable's name, as the user types it
  std::string_view usage;  // its usage text, lines ended by "\n"
};

/// When `args` is the lone word "--help" or "--version", prints the usage
/// text or "<name> <version>" on standard output and returns true; the
/// tool then ends with status 0 and does nothing else. Any other command
/// line, "--help" among other words included, is the tool's own: a file
/// really named "--help" is still reached as "./--help".
bool answer_about(const std::vector<std::string>& args, const About& about);

}  // namespace cli
