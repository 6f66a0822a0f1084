// Where a tool's output file goes: through a replacement where that keeps
// what the user sees, straight into the named file otherwise.
#pragma once

#include <string>

#include "cli/file.h"
#include "cli/replacement.h"

namespace cli {

/// A tool's output file. Onto the tool's own source (the file `*source`)
/// it is a synced Replacement, refused when the new file cannot keep what
/// the source has. Otherwise it is a Replacement too wherever that keeps
/// what the user sees: a name that does not exist yet, or a regular file
/// of one link that the user owns and may write, not mounted on its own,
/// in a folder the user may write, whose group, ACL and extended
/// attributes a new file can take; so a run that fails or is stopped
/// leaves such a file exactly as it was, and no file where there was none.
/// Anything else (a device, a FIFO, a file with other links or of another
/// owner, a mount point, a file in a folder the user may not write) is
/// `path` itself, created or truncated. An existing file the user may not
/// write is refused as opening it would be.
class Destination {
 public:
  /// On failure the Destination is not open and `*err` holds errno.
  static Destination open(const std::string& path, const std::string* source, int* err);

  bool is_open() const { return replaces() || file_.is_open(); }
  int fd() const { return replaces() ? replacement_.fd() : file_.fd(); }
  /// True when the output is written through a Replacement, false when
  /// it is written straight into `path`.
  bool replaces() const { return replacement_.is_open(); }
  /// True when the output is the tool's own source.
  bool replaces_source() const { return onto_source_; }
  /// After a failed open: true when the failure concerns `path` itself
  /// (what it has could not be kept, or it could not be opened), false
  /// when making the new file in its folder failed.
  bool failed_at_target() const { return failed_at_target_; }
  /// Puts the written result in place: commits the replacement, or closes
  /// the file (a failed close may have lost data). Returns 0 or errno.
  int commit() { return replaces() ? replacement_.commit() : file_.close(); }

 private:
  Replacement replacement_;
  File file_;
  bool onto_source_ = false;
  bool failed_at_target_ = false;
};

}  // namespace cli
