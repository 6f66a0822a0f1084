// Creating a tool's output file in place: the plain create-or-truncate that
// a tool writing its output as a stream uses.
#pragma once

#include <string>

#include "cli/file.h"

namespace cli {

enum class OutputFailure {
  kNone,
  kSameFile,  // the output names the input: refused, nothing touched
  kOpen,      // creating or truncating failed; `error` holds errno
};

struct Output {
  File file;
  OutputFailure failure = OutputFailure::kNone;
  int error = 0;
};

/// Creates or truncates `path` for writing (mode 0666 less the umask for a
/// new file), after showing the console. With `refuse_same_as`, a `path`
/// that names that same existing file is refused before it is touched:
/// truncating it would destroy the input before a byte of it was read.
Output create_output(const std::string& path, const std::string* refuse_same_as = nullptr);

}  // namespace cli
