#include "dumps/family_main.h"

#include "cli/console.h"
#include "cli/run.h"
#include "cli/copy_report.h"
#include "cli/wildcard.h"

namespace dumps {
namespace {

void print_line(std::string_view text) {
  cli::out().write(text);
  cli::out().write("\n");
}

// Prints the messages for a failed run and returns its exit status. The
// tools' own line goes to standard output, the system's reason after it to
// standard error.
int report(const Outcome& outcome, const Settings& settings) {
  cli::report_copy_failure(
      outcome, {.same_file = kSameFile, .cannot_open = kCannotOpen, .write_failed = kWriteFailed},
      settings.input, settings.output);
  return outcome.failure == Failure::kNone ? 0 : 1;
}

int family_run(Tool tool, int argc, char** argv) {
  const std::vector<std::string> args = cli::expand_wildcards(argc, argv);
  const ToolTexts& texts = texts_of(tool);
  print_line(texts.title);
  print_line(texts.subtitle);

  Settings settings;
  if (!parse_args(args, &settings)) {
    print_line(texts.usage);
    print_line(texts.file1_line);
    print_line(texts.file2_line);
    return 1;
  }
  cli::out().printf(kSummary, settings.input.c_str(), settings.output.c_str());
  return report(convert_files(tool, settings), settings);
}

}  // namespace

int family_main(Tool tool, int argc, char** argv) {
  return cli::run_main([&] { return family_run(tool, argc, argv); });
}

}  // namespace dumps
