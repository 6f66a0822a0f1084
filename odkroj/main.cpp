// odkroj: cut a byte range out of a file into a new file.
#include <optional>
#include <string>

#include "cli/console.h"
#include "cli/run.h"
#include "cli/file.h"
#include "cli/syserr.h"
#include "odkroj/odkroj.h"

namespace {

using ull = unsigned long long;

void report_open_failure(const std::string& name, int error) {
  cli::out().printf(odkroj::kCannotOpen, name.c_str());
  cli::print_system_error(name, error);
}

// Closes a file, reporting a failure; returns whether it closed cleanly.
bool close_file(cli::File& file, const std::string& name) {
  int error = file.close();
  if (error == 0) return true;
  cli::out().printf(odkroj::kCannotClose, name.c_str());
  cli::print_system_error(name, error);
  return false;
}

int cut(const odkroj::Settings& s) {
  cli::Console& out = cli::out();
  int error = 0;
  cli::File in = cli::File::open_read(s.old_file, &error);
  const std::int64_t size = in.is_open() ? cli::file_size(in.fd(), &error) : -1;
  if (size < 0) {
    report_open_failure(s.old_file, error);
    return 1;
  }
  const odkroj::Range range =
      odkroj::fit_range(s.offset, s.length, static_cast<std::uint64_t>(size));
  if (range.offset_beyond) {
    out.printf(odkroj::kOffsetBeyond, static_cast<ull>(size));
    return 1;
  }
  if (range.shortened)
    out.printf(odkroj::kShortened, static_cast<ull>(size), static_cast<ull>(size),
               static_cast<ull>(range.length), static_cast<ull>(range.length));
  if (cli::same_file(s.old_file, s.new_file)) {
    out.printf(odkroj::kSameFile, s.new_file.c_str());
    return 1;
  }
  cli::File dest = cli::File::open_write(s.new_file, &error);
  if (!dest.is_open()) {
    report_open_failure(s.new_file, error);
    return 1;
  }
  const odkroj::CopyResult copy = odkroj::copy_range(in.fd(), dest.fd(), s.offset, range.length);
  if (copy.end == odkroj::CopyEnd::kWriteFailed) {
    out.printf(odkroj::kWriteError, s.new_file.c_str());
    return 1;
  }
  int status = 0;
  if (copy.end == odkroj::CopyEnd::kShortRead) {
    // The new file lacks part of the range: that is a failed run.
    out.printf(odkroj::kReadError, s.old_file.c_str(), static_cast<ull>(copy.position));
    if (copy.error != 0) cli::print_system_error(s.old_file, copy.error);
    status = 1;
  }
  close_file(in, s.old_file);
  // A failed close of the new file may have lost written data.
  if (!close_file(dest, s.new_file)) status = 1;
  return status;
}

int run(int argc, char** argv) {
  cli::Console& out = cli::out();
  out.write(odkroj::kBanner);
  if (argc != 5) {
    out.write(odkroj::kUsage);
    return 1;
  }
  odkroj::Settings s;
  s.old_file = argv[1];
  s.new_file = argv[2];
  for (auto [arg, value] : {std::pair{argv[3], &s.offset}, std::pair{argv[4], &s.length}}) {
    std::optional<std::uint32_t> number = odkroj::parse_number(arg);
    if (!number) {
      out.printf(odkroj::kBadHex, arg);
      return 1;
    }
    *value = *number;
  }
  out.printf(odkroj::kSummary, s.old_file.c_str(), s.new_file.c_str(), s.offset, s.offset, s.length,
             s.length);
  return cut(s);
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main([&] { return run(argc, argv); });
}
