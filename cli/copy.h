// How a run that copies one file into another ends, from the first open to
// the close: the failure values every such tool reports (gapfold, lstconv,
// PREHOD, the dump tools) and the one rule for which failure is reported
// when a copy meets more than one. cli/pair.h opens the two files.
#pragma once

namespace cli {

enum class CopyFailure {
  kNone,
  kOpenInput,   // the input cannot be opened; the output is untouched
  kSameFile,    // the output names the input; nothing is touched
  kOpenOutput,  // the output cannot be created or truncated
  kRead,        // reading the input failed
  kWrite,       // writing or closing the output failed
};

struct CopyOutcome {
  CopyFailure failure = CopyFailure::kNone;
  int error = 0;  // errno saved at the failing call
};

/// The outcome of a copy that stopped at a failed read or write (each the
/// saved errno, 0 when it did not fail). A failed read wins: it stopped the
/// copy, and a write that fails after it only flushed what came before.
CopyOutcome copy_failure(int read_error, int write_error);

}  // namespace cli
