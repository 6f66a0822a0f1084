// LINORD: sorts the lines of a text file. Takes its arguments as typed,
// without expanding wildcards.
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/syserr.h"
#include "linord/linord.h"

namespace {

class StandardConsole : public linord::ConsoleSink {
 public:
  void text(std::string_view s) override { cli::out().write(s); }
  void progress_mark() override { cli::err().write(" "); }
  void system_error(std::string_view name, int error) override {
    cli::print_system_error(name, error);
  }
};

int finish(int status) {
  cli::out().flush();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  cli::out().write(linord::kTitle);
  linord::ParseResult parsed = linord::parse_args(args);
  switch (parsed.kind) {
    case linord::ParseResult::Kind::kUsage:
      cli::out().write(linord::kUsage);
      return finish(1);
    case linord::ParseResult::Kind::kTooManyFiles:
      cli::out().printf(linord::kTooManyFiles, parsed.extra_file.c_str());
      return finish(1);
    case linord::ParseResult::Kind::kNoFileName:
      cli::out().write(linord::kNoFileName);
      return finish(1);
    case linord::ParseResult::Kind::kOk:
      break;
  }
  cli::out().write(linord::format_summary(parsed.settings));
  StandardConsole console;
  linord::RunEnv env;
  env.console = &console;
  return finish(linord::run(parsed.settings, env));
}
