/*
 * Opens the two files of a one-into-another copy and runs it. open_pair opens the input first and
 * creates the output only after that, passing the input's name so an output naming the same file
 * is refused untouched. copy_pair hands both descriptors to the caller's copy and then closes the
 * output.
 */
#include "cli/pair.h"

#include <utility>

namespace cli {

FilePair open_pair(const std::string& input, const std::string& output) {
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

CopyOutcome copy_pair(const std::string& input, const std::string& output,
                      const std::function<CopyOutcome(int in_fd, int out_fd)>& copy) {
  FilePair files = open_pair(input, output);
  if (files.failure != CopyFailure::kNone) return {files.failure, files.error};
  CopyOutcome outcome = copy(files.input.file.fd(), files.output.fd());
  if (outcome.failure != CopyFailure::kNone) return outcome;
  // The output is closed here rather than left to its destructor, so that a failed close ends the
  // run as a write failure.
  if (int error = files.output.close(); error != 0) return {CopyFailure::kWrite, error};
  return {};
}

}  // namespace cli
