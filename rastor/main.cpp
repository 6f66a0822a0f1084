// RASTOR: ZX screens to BMP pictures. Ends with 1 when called without
// arguments or when any named file could not be converted, else with 0.
#include <cstring>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/run.h"
#include "cli/syserr.h"
#include "cli/wildcard.h"
#include "rastor/rastor.h"

namespace {

// The system's text alone, with nothing before it on its line: the name it
// belongs to is already on standard output.
void print_error_text(int error) {
  std::string line = std::strerror(error);
  line += '\n';
  cli::err().write(line);
}

// Prints what happened to one file after its name; true when it was converted.
bool report(const rastor::Outcome& outcome) {
  cli::Console& out = cli::out();
  if (outcome.stage == rastor::Stage::kName || outcome.stage == rastor::Stage::kRead) {
    print_error_text(outcome.error);
    return false;
  }
  out.write(rastor::kArrow);
  out.write(outcome.output);
  switch (outcome.stage) {
    case rastor::Stage::kDone:
      out.write(rastor::kOk);
      return true;
    case rastor::Stage::kWrite:
      // The tool's own words on the console, and why on standard error.
      out.write(rastor::kWriteError);
      cli::print_system_error(outcome.output, outcome.error);
      return false;
    default:
      print_error_text(outcome.error);
      return false;
  }
}

int run(const std::vector<std::string>& args) {
  cli::Console& out = cli::out();
  out.write(rastor::kBanner);
  if (args.empty()) {
    out.write(rastor::kUsage);
    return 1;
  }

  rastor::Settings settings;
  rastor::ImageBuffer buffer;
  unsigned converted = 0;
  bool all_converted = true;
  for (const std::string& arg : args) {
    if (rastor::apply_option(arg, settings)) continue;
    out.write(arg);
    if (report(rastor::convert_file(arg, settings, buffer)))
      ++converted;
    else
      all_converted = false;
  }
  out.printf(rastor::kSummary, converted);
  return all_converted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main([&] { return run(cli::expand_wildcards(argc, argv)); });
}
