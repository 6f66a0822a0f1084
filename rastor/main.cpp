// RASTOR: ZX screens to BMP pictures. Ends with 1 when called without
// arguments or when any named file could not be converted, else with 0.
#include <string>
#include <utility>
#include <vector>

#include "cli/args.h"
#include "cli/console.h"
#include "cli/run.h"
#include "cli/status.h"
#include "cli/syserr.h"
#include "cli/wildcard.h"
#include "rastor/rastor.h"

namespace {

// Prints what happened to one file after its name. The system's text of a
// failure stands alone on its line: the name it belongs to is already on
// standard output.
void report(const rastor::FileOutcome& outcome) {
  cli::Console& out = cli::out();
  if (outcome.failure == rastor::Failure::kName || outcome.failure == rastor::Failure::kRead) {
    cli::print_system_text(outcome.error);
    return;
  }
  out.write(rastor::kArrow);
  out.write(outcome.output);
  switch (outcome.failure) {
    case rastor::Failure::kNone: out.write(rastor::kOk); return;
    case rastor::Failure::kWrite:
      // The tool's own words on the console, and why on standard error.
      out.write(rastor::kWriteError);
      cli::print_system_error(outcome.output, outcome.error);
      return;
    default: cli::print_system_text(outcome.error); return;
  }
}

int run(const std::vector<std::string>& args) {
  cli::Console& out = cli::out();
  out.write(rastor::kBanner);
  if (args.empty()) {
    out.write(rastor::kUsage);
    return cli::kStatusFailure;
  }

  const rastor::Outcome result = rastor::convert_all(
      args, [&](const std::string& name) { out.write(name); }, report);
  out.printf(rastor::kSummary, result.converted);
  return result.all_converted ? cli::kStatusSuccess : cli::kStatusFailure;
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main([&] {
    std::vector<std::string> args = cli::arguments(argc, argv);
    if (cli::answer_about(args, {"RASTOR", rastor::kUsage})) return cli::kStatusSuccess;
    return run(cli::expand_wildcards(std::move(args)));
  });
}
