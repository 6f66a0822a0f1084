// gapfold: turns runs of spaces that reach a tab stop into TABs, printing
// one progress mark per line.
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/run.h"
#include "cli/file.h"
#include "cli/syserr.h"
#include "cli/wildcard.h"
#include "gapfold/gapfold.h"

namespace {

int run(const std::vector<std::string>& args) {
  cli::Console& out = cli::out();
  out.write(gapfold::kBanner);
  auto settings = gapfold::parse_args(args);
  if (!settings) {
    out.write(gapfold::kUsage);
    return 1;
  }
  const std::string& in_name = settings->input;
  const std::string& out_name = settings->output;
  out.printf(gapfold::kSummary, in_name.c_str(), out_name.c_str());

  int error = 0;
  cli::File input = cli::File::open_read(in_name, &error);
  if (!input.is_open()) {
    out.printf(gapfold::kCannotOpen, in_name.c_str());
    return 1;
  }
  if (cli::same_file(in_name, out_name)) {
    out.printf(gapfold::kSameFile, out_name.c_str());
    return 1;
  }
  cli::File output = cli::File::open_write(out_name, &error);
  if (!output.is_open()) {
    out.printf(gapfold::kCannotOpen, out_name.c_str());
    return 1;
  }

  gapfold::FoldResult r =
      gapfold::fold_stream(input.fd(), output.fd(), [&] { out.put(gapfold::kProgressMark); });
  out.write("\n");
  if (r.read_error != 0) {
    cli::print_system_error(in_name, r.read_error);
    return 1;
  }
  if (r.write_error != 0 || (error = output.close()) != 0) {
    cli::print_system_error(out_name, r.write_error != 0 ? r.write_error : error);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main([&] { return run(cli::expand_wildcards(argc, argv)); });
}
