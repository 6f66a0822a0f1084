// txtclean: cleans a binary file down to CR LF lines of text and reports
// the sizes and line statistics.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/console.h"
#include "cli/run.h"
#include "cli/status.h"
#include "cli/syserr.h"
#include "txtclean/txtclean.h"

namespace {

using ull = unsigned long long;

// Prints the message for a failed run and returns its exit status.
int report(const txtclean::Outcome& outcome, const txtclean::Settings& settings) {
  using txtclean::Failure;
  switch (outcome.failure) {
    case Failure::kNone: return cli::kStatusSuccess;
    case Failure::kSameFifo:
      cli::err().printf(txtclean::kSameFifoError, settings.input.c_str());
      break;
    case Failure::kNoName:
      cli::err().printf(txtclean::kNameOutputError, settings.input.c_str());
      break;
    case Failure::kOpenInput: cli::print_system_error(settings.input, outcome.error); break;
    case Failure::kSpool: cli::print_system_error(outcome.spool_folder, outcome.error); break;
    case Failure::kNoMemory: cli::err().printf(txtclean::kNoMemoryError, ull(outcome.asked)); break;
    case Failure::kShortRead:
      cli::err().printf(txtclean::kShortReadError, ull(outcome.done), ull(outcome.asked));
      if (outcome.error != 0) cli::print_system_error(settings.input, outcome.error);
      break;
    case Failure::kShortWrite:
      cli::err().printf(txtclean::kShortWriteError, ull(outcome.done), ull(outcome.asked));
      cli::print_system_error(settings.output, outcome.error);
      break;
    case Failure::kOpenOutput:
    case Failure::kCloseOutput: cli::print_system_error(settings.output, outcome.error); break;
  }
  return cli::kStatusFailure;
}

int run(int argc, char** argv) {
  cli::Console& out = cli::out();
  out.write(txtclean::kBanner);
  auto settings = txtclean::parse_args(cli::arguments(argc, argv));
  if (!settings) {
    out.printf(txtclean::kUsage, argc > 0 ? argv[0] : "txtclean");
    return txtclean::kStatusUsage;
  }
  out.printf(txtclean::kInputName, settings->input.c_str());
  out.printf(txtclean::kOutputName, settings->output.c_str());
  return report(txtclean::run(*settings, out), *settings);
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main([&] {
    // The usage text names the program as it was started; --help names it
    // as it is installed.
    char usage[256];
    std::snprintf(usage, sizeof usage, txtclean::kUsage, "txtclean");
    if (cli::answer_about(cli::arguments(argc, argv), {"txtclean", usage}))
      return cli::kStatusSuccess;
    return run(argc, argv);
  });
}
