// gapfold: turns runs of spaces that reach a tab stop into TABs, printing
// one progress mark per line.
#include <string>
#include <utility>
#include <vector>

#include "cli/args.h"
#include "cli/console.h"
#include "cli/run.h"
#include "cli/syserr.h"
#include "cli/wildcard.h"
#include "gapfold/gapfold.h"

namespace {

// Prints the messages for a failed run and returns the exit status.
int report(const gapfold::Outcome& outcome, const gapfold::Settings& settings) {
  cli::Console& out = cli::out();
  switch (outcome.failure) {
    case gapfold::Failure::kNone: return 0;
    case gapfold::Failure::kOpenInput:
      out.printf(gapfold::kCannotOpen, settings.input.c_str());
      cli::print_system_error(settings.input, outcome.error);
      break;
    case gapfold::Failure::kSameFile:
      out.printf(gapfold::kSameFile, settings.output.c_str());
      break;
    case gapfold::Failure::kOpenOutput:
      out.printf(gapfold::kCannotOpen, settings.output.c_str());
      cli::print_system_error(settings.output, outcome.error);
      break;
    case gapfold::Failure::kRead: cli::print_system_error(settings.input, outcome.error); break;
    case gapfold::Failure::kWrite: cli::print_system_error(settings.output, outcome.error); break;
  }
  return 1;
}

int run(const std::vector<std::string>& args) {
  cli::Console& out = cli::out();
  out.write(gapfold::kBanner);
  std::optional<gapfold::Settings> settings = gapfold::parse_args(args);
  if (!settings) {
    out.write(gapfold::kUsage);
    return 1;
  }
  out.printf(gapfold::kSummary, settings->input.c_str(), settings->output.c_str());
  return report(gapfold::run(*settings, out), *settings);
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main([&] {
    std::vector<std::string> args = cli::arguments(argc, argv);
    if (cli::answer_about(args, {"gapfold", gapfold::kUsage})) return 0;
    return run(cli::expand_wildcards(std::move(args)));
  });
}
