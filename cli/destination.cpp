#include "cli/destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/console.h"
#include "cli/path.h"

namespace cli {

namespace {

// True when `path` is a mount point of its own (a file bound into place):
// only writing into it reaches the file that is mounted there.
bool mount_point(const std::string& path, const struct stat& st) {
  struct statx sx;
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &sx) == 0 &&
      (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
      (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT))
    return true;
  std::string folder = folder_part(real_target(path));
  struct stat parent;
  return ::stat(folder.empty() ? "." : folder.c_str(), &parent) == 0 && parent.st_dev != st.st_dev;
}

// Whether writing `path` through a replacement leaves everything the user
// sees as a plain write would: the name, its permission bits and owner,
// its links and mount.
bool replaceable(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // Nothing at all by that name (not even a dangling link, whose target
    // a plain write would create).
    return errno == ENOENT && ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
  }
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
  if (st.st_uid != ::geteuid() && ::geteuid() != 0) return false;
  if (mount_point(path, st)) return false;
  std::string folder = folder_part(real_target(path));
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

// Whether the user may write into the existing file `path`, asked of the
// system with the rights a plain write would use (so root may write a file
// of mode 0444, and an ACL, a read-only mount or an immutable file count),
// and without opening it, which a watcher of the file would see. 0 or
// errno; a name that does not exist yet may be written.
int may_write(const std::string& path) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return 0;
  return errno == ENOENT ? 0 : errno;
}

}  // namespace

Destination Destination::open(const std::string& path, const std::string* source, int* err) {
  Destination d;
  if (source != nullptr && same_file(*source, path)) {
    // The source stays the user's only copy until the result is complete:
    // where the new file cannot keep what the source has, the run is
    // refused rather than written over its own input.
    bool metadata_failed = false;
    d.replacement_ = Replacement::create(path, err, Durability::kSync, &metadata_failed);
    d.onto_source_ = true;
    d.failed_at_target_ = metadata_failed;
    return d;
  }
  if (replaceable(path)) {
    if (int e = may_write(path)) {
      if (err) *err = e;
      d.failed_at_target_ = true;
      return d;
    }
    bool metadata_failed = false;
    d.replacement_ = Replacement::create(path, err, Durability::kNoSync, &metadata_failed);
    if (d.replacement_.is_open() || !metadata_failed) return d;
    // What the file has cannot all be given to a new one: it is written
    // directly, as a file of another owner is.
  }
  show_console();
  d.file_ = File::open_write(path, err);
  d.failed_at_target_ = !d.file_.is_open();
  return d;
}

}  // namespace cli
