// prehod: copy a file, replacing one byte string by another.
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/console.h"
#include "cli/copy_report.h"
#include "cli/run.h"
#include "cli/status.h"
#include "prehod/prehod.h"

namespace {

// On success the three counts are printed, widened to long long for the format. Any failure goes
// to the shared copy-failure printer with the tool's own same-file message and returns the failure
// status.
int report(const prehod::Outcome& r, const prehod::Settings& s) {
  if (r.failure == prehod::Failure::kNone) {
    cli::out().printf(prehod::kDone, static_cast<long long>(r.bytes_read),
                      static_cast<long long>(r.bytes_written),
                      static_cast<long long>(r.replacements));
    return cli::kStatusSuccess;
  }
  cli::report_copy_failure({r.failure, r.error}, {.same_file = prehod::kSameFile}, s.old_file,
                           s.new_file);
  return cli::kStatusFailure;
}

int run(int argc, const std::vector<std::string>& args) {
  cli::Console& out = cli::out();
  // The argument count, program name included, comes before anything else, even before the usage
  // text.
  out.printf("%d\n", argc);
  out.write(prehod::kBanner);
  const prehod::ParseResult parsed = prehod::parse_args(args);
  const prehod::Settings& s = parsed.settings;
  if (parsed.kind == prehod::ParseResult::Kind::kShowUsage) {
    out.write(prehod::kUsage);
    return cli::kStatusFailure;
  }
  // The raw arguments are echoed before their decoding is judged, so a bad text is reported after
  // this line and before any file is touched.
  out.printf(prehod::kReplacing, s.old_file.c_str(), s.old_arg.c_str(), s.new_file.c_str(),
             s.new_arg.c_str());
  if (parsed.kind == prehod::ParseResult::Kind::kBadText) {
    out.write(parsed.error == prehod::DecodeError::kTooLong ? prehod::kTooLongError
                                                            : prehod::kSyntaxError);
    return cli::kStatusFailure;
  }
  return report(prehod::replace_file(s, out), s);
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main([&] {
    const std::vector<std::string> args = cli::arguments(argc, argv);
    // When answer_about reports it has answered, the run ends with success and prints no count or
    // banner.
    if (cli::answer_about(args, {"PREHOD", prehod::kUsage})) return cli::kStatusSuccess;
    return run(argc, args);
  });
}
