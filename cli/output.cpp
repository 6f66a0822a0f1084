#include "cli/output.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "cli/io.h"

namespace cli {

unsigned new_file_mode() {
  // The umask can only be read by setting it; it is put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

Output create_output(const std::string& path, const std::string* refuse_same_as) {
  Output out;
  if (refuse_same_as != nullptr && same_file(*refuse_same_as, path)) {
    out.failure = OutputFailure::kSameFile;
    return out;
  }
  show_console();  // a FIFO waits here for its reader
  out.file = File::open_write(path, &out.error);
  if (!out.file.is_open()) out.failure = OutputFailure::kOpen;
  return out;
}

Replacement::Replacement(Replacement&& other) noexcept
    : file_(std::move(other.file_)),
      target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      durability_(other.durability_),
      on_interrupt_(std::move(other.on_interrupt_)) {
  other.temp_.clear();
}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
  if (this != &other) {
    discard();
    file_ = std::move(other.file_);
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
    durability_ = other.durability_;
    on_interrupt_ = std::move(other.on_interrupt_);
    other.temp_.clear();
  }
  return *this;
}

Replacement::~Replacement() { discard(); }

void Replacement::discard() {
  file_.close();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  on_interrupt_.forget();
}

namespace {

// Through a symbolic link the file to replace is the one it names; the
// link itself stays.
std::string real_target(const std::string& target) {
  char real[PATH_MAX];
  return ::realpath(target.c_str(), real) != nullptr ? std::string(real) : target;
}

// "dir/" for "dir/name", "" for a bare name.
std::string folder_part(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

std::string Replacement::folder_of(const std::string& target) {
  struct stat st;
  const bool link = ::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  std::string folder = folder_part(link ? real_target(target) : target);
  if (folder.empty()) return ".";
  if (folder.size() > 1) folder.pop_back();  // "dir", but "/" stays "/"
  return folder;
}

namespace {

// The hidden new file's name: "." + the target's name + ".new-XXXXXX",
// with the target's name shortened where the whole would pass the folder's
// limit for a name, so a target of any valid name can be replaced.
std::string temp_name(const std::string& folder, const std::string& base) {
  static constexpr char kSuffix[] = ".new-XXXXXX";
  long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  const std::size_t room = static_cast<std::size_t>(limit) - 1 - (sizeof kSuffix - 1);
  return folder + "." + base.substr(0, room) + kSuffix;
}

// Extended attributes that writing a file does not keep: the ACL travels
// through libacl, and the kernel drops file capabilities on any write.
bool copied_attribute(std::string_view name) {
  return !name.starts_with("system.posix_acl_") && name != "security.capability";
}

// Gives the new file `fd` the extended attributes of `target`.
int copy_attributes(const std::string& target, int fd) {
  std::vector<char> names;
  for (;;) {
    ssize_t n = ::listxattr(target.c_str(), nullptr, 0);
    if (n < 0) return errno == ENOTSUP ? 0 : errno;
    names.resize(static_cast<std::size_t>(n));
    n = ::listxattr(target.c_str(), names.data(), names.size());
    if (n >= 0) {
      names.resize(static_cast<std::size_t>(n));
      break;
    }
    if (errno != ERANGE) return errno;  // ERANGE: a name came meanwhile
  }
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    if (!copied_attribute(name)) continue;
    ssize_t n;
    while ((n = ::getxattr(target.c_str(), name, nullptr, 0)) >= 0) {
      value.resize(static_cast<std::size_t>(n));
      n = ::getxattr(target.c_str(), name, value.data(), value.size());
      if (n >= 0 || errno != ERANGE) break;
    }
    if (n < 0) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return errno;
    }
    if (::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(n), 0) != 0) return errno;
  }
  return 0;
}

// Gives the new file `fd` what writing into `target` (whose status is `st`)
// would have kept: its owner and group, permission bits, ACL and extended
// attributes. Returns 0 or the errno of what could not be kept; an owner
// or group that an ordinary user cannot give away is one such.
int copy_metadata(const std::string& target, const struct stat& st, int fd) {
  struct stat now;
  if (::fstat(fd, &now) != 0) return errno;
  if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) &&
      ::fchown(fd, st.st_uid, st.st_gid) != 0)
    return errno;
  // The bits after the owner, since a change of owner clears set-id bits.
  // An ordinary user's write clears set-user-ID, and set-group-ID where the
  // group may execute; so does the replacement.
  mode_t mode = st.st_mode & 07777;
  if (::geteuid() != 0) {
    mode &= ~mode_t{S_ISUID};
    if (mode & S_IXGRP) mode &= ~mode_t{S_ISGID};
  }
  if (::fchmod(fd, mode) != 0) return errno;
  // Set after the bits: an ACL's mask is what the group bits then show.
  // Set even when the target has no entries beyond its bits, since the new
  // file may have taken some from its folder's default ACL.
  if (acl_t acl = ::acl_get_file(target.c_str(), ACL_TYPE_ACCESS)) {
    int error = 0;
    if (::acl_set_fd(fd, acl) != 0) error = errno;
    ::acl_free(acl);
    if (error != 0) return error;
  } else if (errno != ENOTSUP) {
    return errno;
  }
  return copy_attributes(target, fd);
}

// Copies the whole of `from` into `to`.
int copy_contents(int from, int to) {
  std::vector<char> buf(1 << 20);
  int error = 0;
  long n;
  while ((n = read_some(from, buf.data(), buf.size(), &error)) > 0)
    if (int e = write_all(to, buf.data(), static_cast<std::size_t>(n))) return e;
  return n < 0 ? error : 0;
}

}  // namespace

Replacement Replacement::create(const std::string& target, int* err, Durability durability,
                                bool* metadata_failed) {
  show_console();
  if (metadata_failed) *metadata_failed = false;
  Replacement r;
  r.target_ = real_target(target);
  std::string folder = folder_part(r.target_);
  std::string temp = temp_name(folder, r.target_.substr(folder.size()));
  remove_on_interrupt_install();
  int fd = -1;
  {
    // The interrupts wait from before the file exists until its name is
    // armed for removal, so no moment is left in which one would leave the
    // file behind.
    InterruptsHeld held;
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
      if (err) *err = errno;
      return Replacement();
    }
    stop_point("replacement-created");
    r.on_interrupt_ = RemoveOnInterrupt(temp);
  }
  r.file_ = File(fd);
  r.temp_ = std::move(temp);
  r.durability_ = durability;
  // What cannot be kept is known before a byte is written, so the caller
  // can choose another way while the target is untouched.
  struct stat st;
  if (::stat(r.target_.c_str(), &st) == 0) {
    if (int e = copy_metadata(r.target_, st, fd)) {
      if (err) *err = e;
      if (metadata_failed) *metadata_failed = true;
      return Replacement();
    }
  }
  return r;
}

int Replacement::commit() {
  if (!file_.is_open()) return EBADF;
  int error = 0;
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0) {
    // Once more, for a target changed while the run wrote.
    error = copy_metadata(target_, st, file_.fd());
  } else {
    // The target went away meanwhile: the result becomes an ordinary new file.
    if (::fchmod(file_.fd(), new_file_mode()) != 0) error = errno;
  }
  if (error == 0 && durability_ == Durability::kSync && ::fsync(file_.fd()) != 0) error = errno;
  // A close that fails may have lost data: the target is not touched then.
  if (int close_error = file_.close(); error == 0) error = close_error;
  bool renamed = false;
  if (error == 0) {
    if (::rename(temp_.c_str(), target_.c_str()) == 0) {
      renamed = true;
    } else {
      error = errno;
      // A target mounted over (a file bound into place) cannot be renamed
      // onto, nor one on another file system: it is written directly, as
      // a plain write would, with the complete result in hand.
      if (error == EBUSY || error == EXDEV) error = write_directly();
    }
  }
  if (renamed) temp_.clear();  // the name now leads to the result
  if (!renamed) {
    discard();
    if (error != 0) return error;
  }
  on_interrupt_.forget();
  if (durability_ == Durability::kNoSync) return 0;
  // The rename is durable only once the folder itself is on the disk.
  const std::string folder = folder_part(target_);
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 0;
}

int Replacement::write_directly() {
  // An interrupt now would leave the target half-written and take the
  // only complete copy with it: it waits until the copy is done.
  InterruptsHeld held;
  int error = 0;
  File in = File::open_read(temp_, &error);
  if (!in.is_open()) return error;
  File out = File::open_write(target_, &error);
  if (!out.is_open()) return error;
  error = copy_contents(in.fd(), out.fd());
  if (error == 0 && durability_ == Durability::kSync && ::fsync(out.fd()) != 0) error = errno;
  if (int close_error = out.close(); error == 0) error = close_error;
  return error;
}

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

bool same_fifo(const std::string& a, const std::string& b) {
  struct stat st;
  return ::stat(a.c_str(), &st) == 0 && S_ISFIFO(st.st_mode) && same_file(a, b);
}

}  // namespace cli
