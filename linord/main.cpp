// LINORD: sorts the lines of a text file. Takes its arguments as typed,
// without expanding wildcards.
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/console.h"
#include "cli/run.h"
#include "cli/status.h"
#include "linord/linord.h"
#include "linord/workfiles.h"

namespace {

// Only a kOk parse reaches the files; every other parse result prints its own message and ends
// with failure. The exit status then follows outcome.failed().
int run(const std::vector<std::string>& args) {
  cli::out().write(linord::kTitle);
  linord::ParseResult parsed = linord::parse_args(args);
  switch (parsed.kind) {
    case linord::ParseResult::Kind::kShowUsage:
      cli::out().write(linord::kUsage);
      return cli::kStatusFailure;
    case linord::ParseResult::Kind::kExtraFile:
      cli::out().printf(linord::kTooManyFiles, parsed.extra_file.c_str());
      return cli::kStatusFailure;
    case linord::ParseResult::Kind::kNoFile:
      cli::out().write(linord::kNoFileName);
      return cli::kStatusFailure;
    case linord::ParseResult::Kind::kOk: break;
  }
  cli::out().write(linord::format_summary(parsed.settings));
  // env keeps only a pointer to this console, which lives until run() returns.
  const linord::Consoles console{cli::out(), cli::err()};
  linord::RunEnv env;
  env.console = &console;
  const linord::Outcome outcome = linord::run(parsed.settings, env);
  linord::report(outcome, console);
  return outcome.failed() ? cli::kStatusFailure : cli::kStatusSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main(
      [&] {
        const std::vector<std::string> args = cli::arguments(argc, argv);
        // When answer_about handles the arguments itself, the tool ends with success before
        // printing the title or parsing anything.
        if (cli::answer_about(args, {"LINORD", linord::kUsage})) return cli::kStatusSuccess;
        return run(args);
      },
      linord::kMallocProblem);
}
