// Creating a tool's output, and replacing a file safely when a tool writes
// over its own input.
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

/// A new file beside `target`, put in its place only by commit(). Writing
/// through it means that a full disk, a failure or a kill at any moment
/// leaves `target` either exactly as it was or holding the whole result.
class Replacement {
 public:
  Replacement() = default;
  Replacement(Replacement&& other) noexcept;
  Replacement& operator=(Replacement&& other) noexcept;
  /// Removes the new file unless it was committed.
  ~Replacement();

  /// Creates the new file in the folder of `target` (of the file a
  /// symbolic link names). On failure `*err` holds errno and nothing
  /// exists; a tool then refuses to run rather than risk the target.
  static Replacement create(const std::string& target, int* err);

  bool is_open() const { return file_.is_open(); }
  int fd() const { return file_.fd(); }
  /// Syncs the new file, gives it the target's permission bits (and owner,
  /// when run as root), renames it over the target and syncs the folder.
  /// Returns 0 or errno; on failure the target is untouched and the new
  /// file removed.
  int commit();

 private:
  void discard();
  File file_;
  std::string target_;  // the real file to replace
  std::string temp_;    // the new file's path while it exists
};

/// The output of a tool that may write over its own input: a Replacement
/// when `path` names the file `*source`, otherwise `path` itself, created
/// or truncated. Without a source it is always `path` itself.
class Destination {
 public:
  /// On failure the Destination is not open and `*err` holds errno.
  static Destination open(const std::string& path, const std::string* source, int* err);

  bool is_open() const { return replaces_source() || file_.is_open(); }
  int fd() const { return replaces_source() ? replacement_.fd() : file_.fd(); }
  bool replaces_source() const { return replacement_.is_open(); }
  /// Puts the written result in place: commits the replacement, or closes
  /// the file (a failed close may have lost data). Returns 0 or errno.
  int commit() { return replaces_source() ? replacement_.commit() : file_.close(); }

 private:
  Replacement replacement_;
  File file_;
};

}  // namespace cli
