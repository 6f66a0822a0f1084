// The messages of a run that copies one file into another and failed, the
// same steps for every such tool (gapfold, lstconv, PREHOD, the dump tools);
// only the tools' own lines differ, so they come in as texts.
#pragma once

#include <string>

#include "cli/copy.h"

namespace cli {

/// A tool's own lines around the system's reason. A null pattern prints
/// nothing of its own for that step.
struct CopyReportTexts {
  const char* same_file = nullptr;  // %s: the output's name, or the input's (below)
  bool same_file_names_input = false;
  bool same_file_on_stderr = false;    // standard output unless this is set
  const char* cannot_open = nullptr;   // %s: the file, before the system's reason
  const char* write_failed = nullptr;  // %s: the output, before the system's reason
};

/// Prints what a failed copy needs said: the tool's line (standard output,
/// unless noted) and the system's reason on standard error, each naming
/// the file it belongs to. Prints nothing for a run without a failure.
void report_copy_failure(const CopyOutcome& outcome, const CopyReportTexts& texts,
                         const std::string& input, const std::string& output);

}  // namespace cli
