// Replacing a file safely: the result is written to a new file beside it
// and renamed into place only once it is complete.
#pragma once

#include <string>

#include "cli/file.h"
#include "cli/interrupt.h"

namespace cli {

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

}  // namespace cli
