// The exit statuses every tool ends with. A tool's library returns what
// happened; the report its main calls picks one of these, so the numbers a
// shell sees are decided in one place per tool and named here.
#pragma once

namespace cli {

inline constexpr int kStatusSuccess = 0;
/// Anything that kept the run from doing its whole job: a bad command
/// line, a file that could not be read or written, lost console output.
inline constexpr int kStatusFailure = 1;

}  // namespace cli
