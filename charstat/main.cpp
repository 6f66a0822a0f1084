// charstat: byte-value frequencies of one or more files on the console.
// Ends with 1 when a named file could not be opened or read, else 0.
#include <string>
#include <vector>

#include "charstat/charstat.h"
#include "cli/console.h"
#include "cli/run.h"
#include "cli/file.h"
#include "cli/syserr.h"
#include "cli/wildcard.h"

namespace {

using ull = unsigned long long;

int run(const std::vector<std::string>& names) {
  cli::Console& out = cli::out();
  out.write(charstat::kBanner);
  if (names.empty()) {
    out.write(charstat::kUsage);
    return 1;
  }
  out.write("\n");
  charstat::ByteCounts counts{};
  std::uint64_t total = 0;
  int status = 0;
  for (const std::string& name : names) {
    int error = 0;
    cli::File file = cli::File::open_read(name, &error);
    std::int64_t size = file.is_open() ? cli::file_size(file.fd(), &error) : -1;
    if (size < 0) {
      cli::print_system_error(name, error);
      status = 1;
      continue;
    }
    total += static_cast<std::uint64_t>(size);
    out.printf(charstat::kSizeLine, name.c_str(), ull(size));
    // A read error leaves this file's counts incomplete: say so, go on.
    if ((error = charstat::count_stream(file.fd(), counts)) != 0) {
      cli::print_system_error(name, error);
      status = 1;
    }
  }
  if (names.size() > 1) out.printf(charstat::kTotalLine, ull(total));
  out.write("\n");
  out.write(charstat::format_table(counts));
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main([&] { return run(cli::expand_wildcards(argc, argv)); });
}
