// txtclean: cleans a binary file down to CR LF lines of text and reports
// the sizes and line statistics.
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/run.h"
#include "cli/file.h"
#include "cli/syserr.h"
#include "txtclean/txtclean.h"

namespace {

using ull = unsigned long long;

// Writes the cleaned lines of `data` into `path`; returns the exit status.
int write_clean(const std::string& path, std::string_view data) {
  cli::Console& out = cli::out();
  int error = 0;
  cli::File file = cli::File::open_write(path, &error);
  if (!file.is_open()) {
    cli::print_system_error(path, error);
    return 1;
  }
  txtclean::LineWriter writer(file.fd());
  txtclean::clean_lines(data, [&](std::string_view line) { return writer.add(line); });
  if (!writer.finish()) {
    cli::err().printf(txtclean::kShortWrite, ull(writer.failed_done()), ull(writer.failed_asked()));
    return 1;
  }
  // A close that fails may have lost data on the way to the disk.
  if ((error = file.close()) != 0) {
    cli::print_system_error(path, error);
    return 1;
  }
  const txtclean::LineStats& stats = writer.stats();
  out.printf(txtclean::kOutputSize, ull(writer.written()));
  out.printf(txtclean::kLines, ull(stats.lines));
  out.printf(txtclean::kLongest, ull(stats.longest));
  if (auto average = txtclean::average_line(writer.written(), stats.lines))
    out.printf(txtclean::kAverage, ull(average->whole), ull(average->hundredths));
  return 0;
}

int run(int argc, char** argv) {
  cli::Console& out = cli::out();
  out.write(txtclean::kBanner);
  auto settings = txtclean::parse_args(std::vector<std::string>(argv + 1, argv + argc));
  if (!settings) {
    out.printf(txtclean::kUsage, argc > 0 ? argv[0] : "txtclean");
    return txtclean::kStatusUsage;
  }
  out.printf(txtclean::kInputName, settings->input.c_str());
  out.printf(txtclean::kOutputName, settings->output.c_str());

  int error = 0;
  cli::File input = cli::File::open_read(settings->input, &error);
  std::int64_t size = input.is_open() ? cli::file_size(input.fd(), &error) : -1;
  if (size < 0) {
    cli::print_system_error(settings->input, error);
    return 1;
  }
  out.printf(txtclean::kInputSize, ull(size));
  if (size == 0) {
    out.write(txtclean::kNoData);
    return 0;
  }
  txtclean::LoadResult loaded = txtclean::load(input.fd(), static_cast<std::uint64_t>(size));
  if (loaded.error == txtclean::LoadResult::Error::kNoMemory) {
    cli::err().printf(txtclean::kNoMemory, ull(size));
    return 1;
  }
  if (loaded.error == txtclean::LoadResult::Error::kShortRead) {
    cli::err().printf(txtclean::kShortRead, ull(loaded.got), ull(size));
    return 1;
  }
  // Closed before the output opens, so the output may be the input itself.
  input.close();
  return write_clean(settings->output,
                     std::string_view(loaded.data.get(), static_cast<std::size_t>(size)));
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main([&] { return run(argc, argv); });
}
