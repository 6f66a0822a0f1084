// What writing into a file keeps of it, given to a new file that takes its
// place: a replaced file must look to its user as if it had been written.
#pragma once

#include <sys/stat.h>

#include <string>

namespace cli {

/// Gives the new file `fd` what writing into `target` (whose status is
/// `st`) would have kept: its owner and group, permission bits, ACL and
/// extended attributes. Returns 0 or the errno of what could not be kept;
/// an owner or group that an ordinary user cannot give away is one such.
int copy_metadata(const std::string& target, const struct stat& st, int fd);

}  // namespace cli
