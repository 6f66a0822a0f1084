// monoscr: a monochrome 256 x 192 BMP to the ZX screen file OUT.ZXS.
// Ends with 1 for a wrong argument count or a file that fails, else 0.
#include <string>
#include <utility>
#include <vector>

#include "cli/args.h"
#include "cli/console.h"
#include "cli/run.h"
#include "cli/status.h"
#include "cli/syserr.h"
#include "cli/wildcard.h"
#include "monoscr/monoscr.h"

namespace {

int run(const std::vector<std::string>& args) {
  cli::Console& out = cli::out();
  out.write(monoscr::kBanner);
  // The count is taken after wildcard expansion, so `*.bmp` matching two files prints the usage
  // and leaves OUT.ZXS as it was.
  if (args.size() != 1) {
    out.write(monoscr::kUsage);
    return cli::kStatusFailure;
  }

  monoscr::Outcome outcome = monoscr::convert(args[0], monoscr::kOutputName);
  // Open and read failures are reported against the argument's name, and create and write failures
  // against OUT.ZXS. The test expects a line like `OUT.ZXS: File too large`.
  switch (outcome.failure) {
    case monoscr::Failure::kNone: break;
    case monoscr::Failure::kOpenInput:
    case monoscr::Failure::kReadInput: cli::print_system_error(args[0], outcome.error); break;
    case monoscr::Failure::kCreateOutput:
    case monoscr::Failure::kWriteOutput:
      cli::print_system_error(monoscr::kOutputName, outcome.error);
      break;
  }
  // Any failure ends with status 1, after its message has been printed.
  return outcome.failure == monoscr::Failure::kNone ? cli::kStatusSuccess : cli::kStatusFailure;
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main([&] {
    std::vector<std::string> args = cli::arguments(argc, argv);
    if (cli::answer_about(args, {"monoscr", monoscr::kUsage})) return cli::kStatusSuccess;
    return run(cli::expand_wildcards(std::move(args)));
  });
}
