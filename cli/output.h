// Creating a tool's output, and replacing a file safely when a tool writes
// over its own input.
#pragma once

#include <string>

#include "cli/file.h"
#include "cli/interrupt.h"

namespace cli {

/// The permission bits a newly created file gets: 0666 less the umask.
unsigned new_file_mode();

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

/// How hard commit() works to make the result survive a crash of the
/// machine: a tool writing over its own input must sync, since the old
/// file is the user's only copy; a separate output needs no more care
/// than a plain write would give it.
enum class Durability { kSync, kNoSync };

/// A new file beside `target`, put in its place only by commit(). Writing
/// through it means that a full disk, a failure, a kill or an interrupt at
/// any moment leaves `target` either exactly as it was (or absent, if it
/// was) or holding the whole result. The new file is removed on SIGINT,
/// SIGTERM, SIGHUP and SIGQUIT (see cli/interrupt.h).
class Replacement {
 public:
  Replacement() = default;
  Replacement(Replacement&& other) noexcept;
  Replacement& operator=(Replacement&& other) noexcept;
  /// Removes the new file unless it was committed.
  ~Replacement();

  /// Creates the new file in the folder of `target` (of the file a
  /// symbolic link names) and gives it what the existing target has: owner
  /// and group, permission bits, ACL and extended attributes. On failure
  /// `*err` holds errno and nothing exists; a tool then refuses to run
  /// rather than risk the target. `*metadata_failed` tells a failure to
  /// keep what the target has (the target's own matter, such as a group
  /// the user cannot give) from a failure to make the file.
  static Replacement create(const std::string& target, int* err,
                            Durability durability = Durability::kSync,
                            bool* metadata_failed = nullptr);
  /// The folder the new file is made in, for a message when making or
  /// writing it fails: the target's own folder as typed ("." for a bare
  /// name), or the real folder when the target is a symbolic link.
  static std::string folder_of(const std::string& target);

  bool is_open() const { return file_.is_open(); }
  int fd() const { return file_.fd(); }
  /// Gives the new file once more what the target has (a new target gets
  /// 0666 less the umask), renames it over the target, syncing the file
  /// before and the folder after with kSync. A target that cannot be
  /// renamed onto (a mount point, EBUSY or EXDEV) is written directly from
  /// the complete new file instead. Returns 0 or errno; on failure the
  /// target is untouched (but for a failed direct write) and the new file
  /// removed.
  int commit();

 private:
  void discard();
  int write_directly();
  File file_;
  std::string target_;  // the real file to replace
  std::string temp_;    // the new file's path while it exists
  Durability durability_ = Durability::kSync;
  RemoveOnInterrupt on_interrupt_;  // removes temp_ if the run is stopped
};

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

/// True when `a` is a FIFO and `b` names that same FIFO: a tool cannot
/// write back what it read from a FIFO, and opening it to write would wait
/// for a reader that never comes.
bool same_fifo(const std::string& a, const std::string& b);

}  // namespace cli
