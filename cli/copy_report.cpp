/*
 * Turns a copy outcome into messages: the tool's own line, when its pattern is set, then the
 * system's reason for the file concerned.
 */
#include "cli/copy_report.h"

#include "cli/console.h"
#include "cli/syserr.h"

namespace cli {

void report_copy_failure(const CopyOutcome& outcome, const CopyReportTexts& texts,
                         const std::string& input, const std::string& output) {
  auto own_line = [](const char* pattern, const std::string& name, Console& console) {
    if (pattern) console.printf(pattern, name.c_str());
  };
  switch (outcome.failure) {
    case CopyFailure::kNone: return;
    case CopyFailure::kSameFile:
      // The same-file line names the input or the output and goes to either stream, as the texts
      // choose; no system reason follows it.
      own_line(texts.same_file, texts.same_file_names_input ? input : output,
               texts.same_file_on_stderr ? err() : out());
      return;
    case CopyFailure::kOpenInput:
      own_line(texts.cannot_open, input, out());
      print_system_error(input, outcome.error);
      return;
    case CopyFailure::kOpenOutput:
      own_line(texts.cannot_open, output, out());
      print_system_error(output, outcome.error);
      return;
    // A failed read gets no line of the tool's own, only the system's reason naming the input.
    case CopyFailure::kRead: print_system_error(input, outcome.error); return;
    case CopyFailure::kWrite:
      own_line(texts.write_failed, output, out());
      print_system_error(output, outcome.error);
      return;
  }
}

}  // namespace cli
