// prehod: copy a file, replacing one byte string by another.
#include <string>

#include "cli/console.h"
#include "cli/run.h"
#include "cli/file.h"
#include "cli/syserr.h"
#include "prehod/prehod.h"

namespace {

// Decodes one text, printing why it is refused.
bool decode(const std::string& arg, std::string* text) {
  prehod::Decoded d = prehod::decode_text(arg);
  switch (d.error) {
    case prehod::DecodeError::kNone:
      *text = std::move(d.bytes);
      return true;
    case prehod::DecodeError::kSyntax:
      cli::out().write(prehod::kSyntaxError);
      return false;
    case prehod::DecodeError::kTooLong:
      cli::out().write(prehod::kTooLong);
      return false;
  }
  return false;
}

int copy(const prehod::Settings& s, const std::string& old_text, const std::string& new_text) {
  int error = 0;
  cli::File in = cli::File::open_read(s.old_file, &error);
  if (!in.is_open()) {
    cli::print_system_error(s.old_file, error);
    return 1;
  }
  if (cli::same_file(s.old_file, s.new_file)) {
    cli::out().printf(prehod::kSameFile, s.new_file.c_str());
    return 1;
  }
  cli::File out = cli::File::open_write(s.new_file, &error);
  if (!out.is_open()) {
    cli::print_system_error(s.new_file, error);
    return 1;
  }
  prehod::Result r = prehod::replace_stream(in.fd(), out.fd(), old_text, new_text);
  if (r.failure == prehod::Failure::kNone) r.error = out.close();
  if (r.failure == prehod::Failure::kRead) {
    cli::print_system_error(s.old_file, r.error);
    return 1;
  }
  if (r.error != 0) {  // a failed write, or a close that lost buffered data
    cli::print_system_error(s.new_file, r.error);
    return 1;
  }
  cli::out().printf(prehod::kDone, static_cast<long long>(r.bytes_read),
                    static_cast<long long>(r.bytes_written),
                    static_cast<long long>(r.replacements));
  return 0;
}

int run(int argc, char** argv) {
  cli::Console& out = cli::out();
  out.printf("%u\n", static_cast<unsigned>(argc));
  out.write(prehod::kBanner);
  if (argc != 5) {
    out.write(prehod::kUsage);
    return 1;
  }
  const prehod::Settings s{argv[1], argv[2], argv[3], argv[4]};
  out.printf(prehod::kReplacing, s.old_file.c_str(), s.old_arg.c_str(), s.new_file.c_str(),
             s.new_arg.c_str());
  std::string old_text, new_text;
  if (!decode(s.old_arg, &old_text) || !decode(s.new_arg, &new_text)) return 1;
  out.write(prehod::display_line(prehod::kOldLabel, old_text));
  out.write(prehod::display_line(prehod::kNewLabel, new_text));
  return copy(s, old_text, new_text);
}

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main([&] { return run(argc, argv); });
}
