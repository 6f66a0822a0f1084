// odkroj: cut a byte range out of a file into a new file.
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/console.h"
#include "cli/run.h"
#include "cli/status.h"
#include "cli/syserr.h"
#include "odkroj/odkroj.h"

namespace {

using ull = unsigned long long;

void report_close(int error, const std::string& name) {
  if (error == 0) return;
  cli::out().printf(odkroj::kCannotClose, name.c_str());
  cli::print_system_error(name, error);
}

// Prints what went wrong and returns the exit status. A short read still
// closes both files and reports a failed close; the run has failed either way.
int report(const odkroj::Outcome& o, const odkroj::Settings& s) {
  cli::Console& out = cli::out();
  int status = cli::kStatusSuccess;
  switch (o.failure) {
    case odkroj::Failure::kNone: break;
    case odkroj::Failure::kOpenInput:
    case odkroj::Failure::kCreateOutput: {
      const std::string& name = o.failure == odkroj::Failure::kOpenInput ? s.old_file : s.new_file;
      out.printf(odkroj::kCannotOpen, name.c_str());
      cli::print_system_error(name, o.error);
      return cli::kStatusFailure;
    }
    case odkroj::Failure::kOffsetBeyond:
      out.printf(odkroj::kOffsetBeyondError, static_cast<ull>(o.size));
      return cli::kStatusFailure;
    case odkroj::Failure::kSameFile:
      out.printf(odkroj::kSameFileError, s.new_file.c_str());
      return cli::kStatusFailure;
    case odkroj::Failure::kRead:  // the new file lacks part of the range: a failed run
      out.printf(odkroj::kReadError, s.old_file.c_str(), static_cast<ull>(o.position));
      if (o.error != 0) cli::print_system_error(s.old_file, o.error);
      status = cli::kStatusFailure;
      break;
    case odkroj::Failure::kWrite:
      out.printf(odkroj::kWriteError, s.new_file.c_str());
      cli::print_system_error(s.new_file, o.error);
      return cli::kStatusFailure;
  }
  report_close(o.input_close_error, s.old_file);
  report_close(o.output_close_error, s.new_file);
  // A failed close of the new file may have lost data: a failed run.
  return o.output_close_error != 0 ? cli::kStatusFailure : status;
}

int run(const std::vector<std::string>& args) {
  cli::Console& out = cli::out();
  out.write(odkroj::kBanner);
  const odkroj::ParseResult parsed = odkroj::parse_args(args);
  const odkroj::Settings& s = parsed.settings;
  switch (parsed.kind) {
    case odkroj::ParseResult::Kind::kShowUsage:
      out.write(odkroj::kUsage);
      return cli::kStatusFailure;
    case odkroj::ParseResult::Kind::kBadNumber:
      out.printf(odkroj::kBadHex, parsed.bad_number.c_str());
      return cli::kStatusFailure;
    case odkroj::ParseResult::Kind::kOk: break;
  }
  out.printf(odkroj::kSummary, s.old_file.c_str(), s.new_file.c_str(), static_cast<ull>(s.offset),
             static_cast<ull>(s.offset), static_cast<ull>(s.length), static_cast<ull>(s.length));
  return report(odkroj::cut(s, out), s);
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main([&] {
    const std::vector<std::string> args = cli::arguments(argc, argv);
    if (cli::answer_about(args, {"ODKROJ", odkroj::kUsage})) return cli::kStatusSuccess;
    return run(args);
  });
}
