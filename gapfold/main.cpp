// gapfold: turns runs of spaces that reach a tab stop into TABs, printing
// one progress mark per line.
#include <string>
#include <utility>
#include <vector>

#include "cli/args.h"
#include "cli/console.h"
#include "cli/copy_report.h"
#include "cli/run.h"
#include "cli/status.h"
#include "cli/wildcard.h"
#include "gapfold/gapfold.h"

namespace {

// Prints the messages for a failed run and returns the exit status.
int report(const gapfold::Outcome& outcome, const gapfold::Settings& settings) {
  cli::report_copy_failure(outcome,
                           {.same_file = gapfold::kSameFile, .cannot_open = gapfold::kCannotOpen},
                           settings.input, settings.output);
  return outcome.failure == gapfold::Failure::kNone ? cli::kStatusSuccess : cli::kStatusFailure;
}

int run(const std::vector<std::string>& args) {
  cli::Console& out = cli::out();
  out.write(gapfold::kBanner);
  std::optional<gapfold::Settings> settings = gapfold::parse_args(args);
  if (!settings) {
    out.write(gapfold::kUsage);
    return cli::kStatusFailure;
  }
  out.printf(gapfold::kSummary, settings->input.c_str(), settings->output.c_str());
  return report(gapfold::run(*settings, out), *settings);
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main([&] {
    std::vector<std::string> args = cli::arguments(argc, argv);
    if (cli::answer_about(args, {"gapfold", gapfold::kUsage})) return cli::kStatusSuccess;
    return run(cli::expand_wildcards(std::move(args)));
  });
}
