// Opening the two files of a tool that reads one file into another, in the
// order every such tool keeps: the input first, then the output, created
// only once the input is open and never over the input itself. The failure
// values also name the two ways the copy between them can fail, so a
// tool's outcome carries one failure type from the first open to the close.
#pragma once

#include <string>

#include "cli/file.h"
#include "cli/input.h"
#include "cli/output.h"

namespace cli {

enum class PairFailure {
  kNone,
  kOpenInput,   // the input cannot be opened; the output is untouched
  kSameFile,    // the output names the input; nothing is touched
  kOpenOutput,  // the output cannot be created or truncated
  kRead,        // reading the input failed
  kWrite,       // writing or closing the output failed
};

struct FilePair {
  Input input;
  File output;
  PairFailure failure = PairFailure::kNone;
  int error = 0;  // errno of the failed open
};

/// Opens `input`, then creates or truncates `output` unless it names the
/// input. On failure `failure` says which step failed and no file is open.
inline FilePair open_pair(const std::string& input, const std::string& output) {
  FilePair pair;
  pair.input = open_input(input, &pair.error);
  if (!pair.input.file.is_open()) {
    pair.failure = PairFailure::kOpenInput;
    return pair;
  }
  Output created = create_output(output, &input);
  if (created.failure != OutputFailure::kNone) {
    pair.input.file = File();
    pair.failure = created.failure == OutputFailure::kSameFile ? PairFailure::kSameFile
                                                               : PairFailure::kOpenOutput;
    pair.error = created.error;
    return pair;
  }
  pair.output = std::move(created.file);
  return pair;
}

}  // namespace cli
