/*
 * Runs the shared console flow of the dump tools and b16load for the tool it is given. family_main
 * wraps family_run in cli::run_main. family_run answers a version or usage query, prints the title
 * and subtitle banner, parses the arguments into Settings and prints the summary. It then converts
 * the files and hands the Outcome to report, which turns it into the exit status. The tool's texts
 * come from texts_of and are used throughout.
 */
#include "dumps/family_main.h"

#include <string>
#include <utility>
#include <vector>

#include "cli/args.h"
#include "cli/console.h"
#include "cli/copy_report.h"
#include "cli/run.h"
#include "cli/status.h"
#include "cli/wildcard.h"

namespace dumps {
namespace {

// The executable's name, which --version prints.
std::string_view name_of(Tool tool) {
  switch (tool) {
    case Tool::kB16Dump: return "b16dump";
    case Tool::kB10Dump: return "b10dump";
    case Tool::kB2Dump: return "b2dump";
    case Tool::kS10Dump: return "s10dump";
    case Tool::kW16Dump: return "w16dump";
    case Tool::kB16Load: return "b16load";
  }
  // Reached only for a Tool value outside the six cases above.
  return "dump";
}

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
  // Only Failure::kNone gives the success status; every other failure gives the failure status.
  return outcome.failure == Failure::kNone ? cli::kStatusSuccess : cli::kStatusFailure;
}

int family_run(Tool tool, int argc, char** argv) {
  const ToolTexts& texts = texts_of(tool);
  std::vector<std::string> words = cli::arguments(argc, argv);
  const std::string usage = std::string(texts.usage) + "\n" + std::string(texts.file1_line) + "\n" +
                            std::string(texts.file2_line) + "\n";
  // The query is checked on the raw words before wildcard expansion, so an answered query prints
  // no banner and exits with success.
  if (cli::answer_about(words, {name_of(tool), usage})) return cli::kStatusSuccess;
  const std::vector<std::string> args = cli::expand_wildcards(std::move(words));
  print_line(texts.title);
  print_line(texts.subtitle);

  Settings settings;
  // On a parse failure the banner is already out, so the three usage lines follow it and the run
  // fails without touching any file.
  if (!parse_args(args, &settings)) {
    print_line(texts.usage);
    print_line(texts.file1_line);
    print_line(texts.file2_line);
    return cli::kStatusFailure;
  }
  // Both paths are printed as parsed, before any file is opened.
  cli::out().printf(kSummary, settings.input.c_str(), settings.output.c_str());
  return report(convert_files(tool, settings), settings);
}

}  // namespace

int family_main(Tool tool, int argc, char** argv) {
  return cli::run_main([&] { return family_run(tool, argc, argv); });
}

}  // namespace dumps
