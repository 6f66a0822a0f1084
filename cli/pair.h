// The two files of a tool that reads one file into another: opening them
// in the order every such tool keeps (the input first, then the output,
// created only once the input is open and never over the input itself),
// and the whole run from that open to the close of the output.
#pragma once

#include <functional>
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
FilePair open_pair(const std::string& input, const std::string& output);

/// Opens the pair, hands both descriptors to `copy` and closes the output:
/// a failed close may have lost data, so it fails the run as a write.
/// Returns the first failure.
CopyOutcome copy_pair(const std::string& input, const std::string& output,
                      const std::function<CopyOutcome(int in_fd, int out_fd)>& copy);

}  // namespace cli
