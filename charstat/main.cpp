// charstat: byte-value frequencies of one or more files on the console.
// Ends with 1 when a named file could not be opened or read, else 0.
#include <string>
#include <utility>
#include <vector>

#include "charstat/charstat.h"
#include "cli/args.h"
#include "cli/console.h"
#include "cli/run.h"
#include "cli/status.h"
#include "cli/syserr.h"
#include "cli/wildcard.h"

namespace {

int run(const std::vector<std::string>& args) {
  cli::out().write(charstat::kBanner);
  charstat::Settings settings;
  if (!charstat::parse_args(args, &settings)) {
    cli::out().write(charstat::kUsage);
    return cli::kStatusFailure;
  }
  const charstat::Outcome outcome = charstat::run(
      settings, cli::out(),
      [](const std::string& name, int error) { cli::print_system_error(name, error); });
  return outcome.all_read ? cli::kStatusSuccess : cli::kStatusFailure;
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main([&] {
    std::vector<std::string> args = cli::arguments(argc, argv);
    if (cli::answer_about(args, {"charstat", charstat::kUsage})) return cli::kStatusSuccess;
    return run(cli::expand_wildcards(std::move(args)));
  });
}
