#include "cli/metadata.h"

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace cli {

namespace {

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

}  // namespace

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

}  // namespace cli
