// lstconv: converts an assembler listing into assembler source.
// Usage: lstconv srcfile dstfile
#include <string>
#include <utility>
#include <vector>

#include "cli/args.h"
#include "cli/console.h"
#include "cli/copy_report.h"
#include "cli/run.h"
#include "cli/status.h"
#include "cli/wildcard.h"
#include "lstconv/lstconv.h"

namespace {

// Prints how the run ended and returns the exit status.
int report(const lstconv::Outcome& outcome, const lstconv::Settings& settings) {
  // Success prints how many pieces were read and how many lines were written. The casts match the
  // `%llu` format, since the counts are `std::uint64_t`.
  if (outcome.failure == lstconv::Failure::kNone) {
    cli::out().printf(lstconv::kConvertedFormat,
                      static_cast<unsigned long long>(outcome.counts.read),
                      static_cast<unsigned long long>(outcome.counts.written));
    return cli::kStatusSuccess;
  }
  // Every failure goes to the shared copy report with `errno` as saved at the failing call.
  // Refusing to convert a file into itself uses lstconv's own message, set up to name srcfile and
  // go to stderr.
  cli::report_copy_failure({outcome.failure, outcome.error},
                           {.same_file = lstconv::kSameFileFormat,
                            .same_file_names_input = true,
                            .same_file_on_stderr = true},
                           settings.source, settings.destination);
  return cli::kStatusFailure;
}

int run(const std::vector<std::string>& args) {
  cli::Console& out = cli::out();
  out.write(lstconv::kTitle);
  // `parse_args` accepts exactly two arguments. Any other count prints the usage after the title
  // and fails without touching a file.
  std::optional<lstconv::Settings> settings = lstconv::parse_args(args);
  if (!settings) {
    out.write(lstconv::kUsage);
    return cli::kStatusFailure;
  }
  // This blank line separates the title from the "Converting" line that `lstconv::run` prints.
  out.write("\n");
  return report(lstconv::run(*settings, out), *settings);
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main([&] {
    std::vector<std::string> args = cli::arguments(argc, argv);
    if (cli::answer_about(args, {"lstconv", lstconv::kUsage})) return cli::kStatusSuccess;
    // Wildcards are expanded before the count is checked, so a pattern matching several files
    // gives a wrong count and prints the usage.
    return run(cli::expand_wildcards(std::move(args)));
  });
}
