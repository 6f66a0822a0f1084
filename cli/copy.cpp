/*
 * Picks which failure a stopped copy reports, checking the read error before the write error.
 */
#include "cli/copy.h"

namespace cli {

CopyOutcome copy_failure(int read_error, int write_error) {
  if (read_error != 0) return {CopyFailure::kRead, read_error};
  if (write_error != 0) return {CopyFailure::kWrite, write_error};
  return {};
}

}  // namespace cli
