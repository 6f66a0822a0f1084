// Opening a tool's input. A regular file tells its size up front; a pipe,
// FIFO, terminal, /dev/stdin, <(cmd) or a /proc file does not (it reports
// 0), so a tool reads such a stream until its own format says the input
// ended (a screen's last byte, the 1A end byte, the range asked for) and
// uses the bytes it actually read wherever it needs the size. Nothing past
// that point is read: a writer that keeps going is not waited for.
#pragma once

#include <cstdint>
#include <string>

#include "cli/file.h"

namespace cli {

struct Input {
  File file;
  bool stream = false;     // no size known ahead: its end shows only by reading
  std::uint64_t size = 0;  // the file's size; for a stream 0 until spooled
};

/// Opens `path` for reading (the console is shown first: a FIFO waits
/// here for its writer). On failure the file is closed and `*err` holds
/// errno; a directory fails with EISDIR.
Input open_input(const std::string& path, int* err);

struct SpoolFailure {
  int error = 0;               // 0 when the spool worked
  bool while_reading = false;  // the input failed, not the temporary file
};

/// The folder temporary files go to: $TMPDIR, else /tmp. Named in the
/// message when a spool fails there.
std::string temporary_folder();

/// Where a spooled stream ends: at its end, or, for a stream read as text,
/// at its first byte 1A, after which nothing is ever read (the program
/// writing it may go on; it then meets a closed pipe).
enum class SpoolEnd { kAtEndOfStream, kAtEndOfText };

/// Reads a stream input to its end into an unnamed temporary file (in
/// temporary_folder()) and puts that in its place, at its start, with
/// `size` the bytes read: for a tool that needs the size before it starts
/// or reads its input twice. A regular input is left as it is.
SpoolFailure spool(Input& in, SpoolEnd end = SpoolEnd::kAtEndOfStream);

}  // namespace cli
