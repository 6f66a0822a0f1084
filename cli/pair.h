// Opening the two files of a tool that reads one file into another, in the
// order every such tool keeps: the input first, then the output, created
// only once the input is open and never over the input itself.
#pragma once

#include <string>

#include "cli/copy.h"
#include "cli/file.h"
#include "cli/input.h"
#include "cli/output.h"

namespace cli {

struct FilePair {
  Input input;
  File output;
  CopyFailure failure = CopyFailure::kNone;  // kOpenInput, kSameFile or kOpenOutput
  int error = 0;                             // errno of the failed open
};

/// Opens `input`, then creates or truncates `output` unless it names the
/// input. On failure `failure` says which step failed and no file is open.
inline FilePair open_pair(const std::string& input, const std::string& output) {
  FilePair pair;
  pair.input = open_input(input, &pair.error);
  if (!pair.input.file.is_open()) {
    pair.failure = CopyFailure::kOpenInput;
    return pair;
  }
  Output created = create_output(output, &input);
  if (created.failure != OutputFailure::kNone) {
    pair.input.file = File();
    pair.failure = created.failure == OutputFailure::kSameFile ? CopyFailure::kSameFile
                                                               : CopyFailure::kOpenOutput;
    pair.error = created.error;
    return pair;
  }
  pair.output = std::move(created.file);
  return pair;
}

}  // namespace cli
