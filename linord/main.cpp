// LINORD: sorts the lines of a text file. Takes its arguments as typed,
// without expanding wildcards.
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/console.h"
#include "cli/run.h"
#include "cli/syserr.h"
#include "linord/linord.h"
#include "linord/workfiles.h"

namespace {

class StandardConsole : public linord::ConsoleSink {
 public:
  void text(std::string_view s) override { cli::out().write(s); }
  void progress_mark() override { cli::err().write(" "); }
  void warning(std::string_view s) override { cli::err().write(s); }
  void system_error(std::string_view name, int error) override {
    cli::print_system_error(name, error);
  }
};

int run(const std::vector<std::string>& args) {
  cli::out().write(linord::kTitle);
  linord::ParseResult parsed = linord::parse_args(args);
  switch (parsed.kind) {
    case linord::ParseResult::Kind::kShowUsage: cli::out().write(linord::kUsage); return 1;
    case linord::ParseResult::Kind::kExtraFile:
      cli::out().printf(linord::kTooManyFiles, parsed.extra_file.c_str());
      return 1;
    case linord::ParseResult::Kind::kNoFile: cli::out().write(linord::kNoFileName); return 1;
    case linord::ParseResult::Kind::kOk: break;
  }
  cli::out().write(linord::format_summary(parsed.settings));
  StandardConsole console;
  linord::RunEnv env;
  env.console = &console;
  linord::Outcome outcome = linord::run(parsed.settings, env);
  return linord::report(outcome, console);
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main(
      [&] {
        const std::vector<std::string> args = cli::arguments(argc, argv);
        if (cli::answer_about(args, {"LINORD", linord::kUsage})) return 0;
        return run(args);
      },
      linord::kMallocProblem);
}
