#include "cli/pair.h"

namespace cli {

CopyOutcome copy_pair(const std::string& input, const std::string& output,
                      const std::function<CopyOutcome(int in_fd, int out_fd)>& copy) {
  FilePair files = open_pair(input, output);
  if (files.failure != CopyFailure::kNone) return {files.failure, files.error};
  CopyOutcome outcome = copy(files.input.file.fd(), files.output.fd());
  if (outcome.failure != CopyFailure::kNone) return outcome;
  if (int error = files.output.close(); error != 0) return {CopyFailure::kWrite, error};
  return {};
}

}  // namespace cli
