#include "testkit/small_tmpfs.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <utility>

namespace testkit {

SmallTmpfs::SmallTmpfs(std::string path, const std::string& options) : path_(std::move(path)) {
  mounted_ = ::mkdir(path_.c_str(), 0755) == 0 &&
             ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallTmpfs::~SmallTmpfs() {
  // Detached even while a tool the test started still has a file open.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

}  // namespace testkit
