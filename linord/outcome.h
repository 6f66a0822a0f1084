// How a LINORD run ended: nothing failed, or one failure with the name it
// concerns and the saved errno. The passes hand failures up as values;
// report() alone turns one into the tool's message.
#pragma once

#include <string>

namespace linord {

enum class Failure {
  kNone,
  kOpen,          // a file cannot be opened or created: system error for `name`
  kSameFifo,      // source and destination are one FIFO, which cannot be rewritten
  kNoDstName,     // the source `name` is a stream, and no destination was named
  kIsWorkFile,    // `name` is the work file `detail`: refused before any file is touched
  kNotAWorkFile,  // the work file `name` is `detail` (a link, a FIFO ...): refused
  kMakeWorkFile,  // the work file `name` is needed and cannot be made: system error
  kWouldDrop,     // sorted onto itself, the source `name` would lose bytes text mode drops
  kBusy,          // another run holds the work files of this folder
  kRead,          // reading the source failed: a line end, then the system error
  kWrite,         // writing to `name` failed: "Can't write to", then the system error
  kSekWrite,      // a segment end cannot be noted in the segment file
  kSekRead,       // the segment ends cannot be read back
  kMemory,        // not even the smallest group or merge fits in memory
  kClose,         // closing `name`, or putting it in place, failed: system error
};

struct Outcome {
  Failure failure = Failure::kNone;
  std::string name;
  int error = 0;
  const char* detail = "";
  // Where the system error's text belongs when that is not `name`: the
  // temporary folder a stream was kept in, the folder of a replacement.
  std::string error_name = {};
  // The source when the destination replaces it and the run failed: the
  // report says it is unchanged.
  std::string unchanged = {};
  // Where the lines of a failed run from a stream were kept.
  std::string kept = {};

  bool failed() const { return failure != Failure::kNone; }
};

}  // namespace linord
