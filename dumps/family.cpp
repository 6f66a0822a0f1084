/*
 * Maps each tool to its console texts and to its converter, and streams file1 into file2 through
 * that converter. convert_files hands cli::copy_pair a callback that builds a fresh Dumper or
 * Loader and pumps file1 through it block by block until the end of input. The first read or write
 * error ends the run as a failure.
 */
#include "dumps/family.h"

#include <variant>

#include "cli/io.h"
#include "cli/ordered.h"
#include "dumps/dump.h"
#include "dumps/load.h"

namespace dumps {
namespace {

using Codec = std::variant<Dumper, Loader>;

// Each call gives a new converter, so no half word or line position carries over from an earlier
// run.
Codec codec_of(Tool tool) {
  switch (tool) {
    case Tool::kB16Dump: return Dumper(DigitStyle::kHex);
    case Tool::kB10Dump: return Dumper(DigitStyle::kDecimal);
    case Tool::kB2Dump: return Dumper(DigitStyle::kBinary);
    case Tool::kS10Dump: return Dumper(DigitStyle::kSigned);
    case Tool::kW16Dump: return Dumper(DigitStyle::kWordHex);
    case Tool::kB16Load: return Loader();
  }
  return Loader();
}

// Reads file1 a block at a time and writes each block's text with one
// write, so a failed write shows at once and what went before stays.
template <class Converter>
Outcome pump(int in_fd, int out_fd, Converter& converter, std::size_t block) {
  std::vector<char> in(block);
  std::vector<char> text(converter.max_output(block));
  for (;;) {
    int error = 0;
    long got = cli::ordered_read_some(in_fd, in.data(), in.size(), &error);
    // A read error goes in the first slot of the failure, a write error in the second.
    if (got < 0) return cli::copy_failure(error, 0);
    // A zero-byte read marks the end of input: finish() then writes what is still pending, such as
    // a w16dump half word.
    char* end = got == 0
                    ? converter.finish(text.data())
                    : converter.convert({in.data(), static_cast<std::size_t>(got)}, text.data());
    std::size_t length = static_cast<std::size_t>(end - text.data());
    if (length > 0) {
      error = cli::ordered_write_all(out_fd, text.data(), length);
      if (error != 0) return cli::copy_failure(0, error);
    }
    // The loop ends only here, after the final text from finish() has been written.
    if (got == 0) return {};
  }
}

}  // namespace

const ToolTexts& texts_of(Tool tool) {
  switch (tool) {
    case Tool::kB16Dump: return kB16DumpTexts;
    case Tool::kB10Dump: return kB10DumpTexts;
    case Tool::kB2Dump: return kB2DumpTexts;
    case Tool::kS10Dump: return kS10DumpTexts;
    case Tool::kW16Dump: return kW16DumpTexts;
    case Tool::kB16Load: return kB16LoadTexts;
  }
  return kB16DumpTexts;
}

bool parse_args(const std::vector<std::string>& args, Settings* settings) {
  // Any count but two returns false and leaves `settings` untouched.
  if (args.size() != 2) return false;
  settings->input = args[0];
  settings->output = args[1];
  return true;
}

Outcome convert_files(Tool tool, const Settings& settings, std::size_t block) {
  return cli::copy_pair(settings.input, settings.output, [&](int in_fd, int out_fd) {
    Codec codec = codec_of(tool);
    return std::visit([&](auto& converter) { return pump(in_fd, out_fd, converter, block); },
                      codec);
  });
}

}  // namespace dumps
