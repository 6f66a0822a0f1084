// lstconv: converts an assembler listing into assembler source.
// Usage: lstconv srcfile dstfile
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/run.h"
#include "cli/file.h"
#include "cli/stream.h"
#include "cli/syserr.h"
#include "cli/wildcard.h"
#include "lstconv/lstconv.h"

namespace {

int fail(const std::string& name, int error) {
  cli::print_system_error(name, error);
  return 1;
}

// Opens both files, converts and reports; returns the exit status.
int convert(const lstconv::Settings& settings) {
  cli::Console& out = cli::out();
  int error = 0;
  cli::File source = cli::File::open_read(settings.source, &error);
  if (!source.is_open()) return fail(settings.source, error);
  // Creating the destination truncates it, so it must not be the listing.
  if (cli::same_file(settings.source, settings.destination)) {
    cli::err().printf(lstconv::kSameFileFormat, settings.source.c_str());
    return 1;
  }
  cli::File destination = cli::File::open_write(settings.destination, &error);
  if (!destination.is_open()) return fail(settings.destination, error);
  out.printf(lstconv::kConvertingFormat, settings.source.c_str(), settings.destination.c_str());

  cli::Reader reader(source.fd(), cli::Mode::kText);
  cli::Writer writer(destination.fd(), cli::Mode::kText);
  lstconv::Counts counts = lstconv::convert_stream(reader, writer);
  // What was converted before a failure stays in the destination.
  bool flushed = writer.flush();
  if (!flushed) return fail(settings.destination, writer.error());
  if (reader.error() != 0) return fail(settings.source, reader.error());
  if (int close_error = destination.close(); close_error != 0)
    return fail(settings.destination, close_error);
  out.printf(lstconv::kConvertedFormat, static_cast<unsigned long long>(counts.read),
             static_cast<unsigned long long>(counts.written));
  return 0;
}

int run(const std::vector<std::string>& args) {
  cli::Console& out = cli::out();
  out.write(lstconv::kTitle);
  std::optional<lstconv::Settings> settings = lstconv::parse_args(args);
  if (!settings) {
    out.write(lstconv::kUsage);
    return 1;
  }
  out.write("\n");
  return convert(*settings);
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main([&] { return run(cli::expand_wildcards(argc, argv)); });
}
