// Test-only: a small file system of a test's own, to show what a tool does
// when the disk is full, holds no more files, or is read-only.
#pragma once

#include <string>

namespace testkit {

/// A tmpfs mounted at the new folder `path` with mount `options` (size=1m:
/// 1 MiB; nr_inodes=N: N files and folders, the root included), detached
/// when the guard goes, however the test ends. Mounting needs privileges a
/// test run may not have: a test skips when mounted() is false.
class SmallTmpfs {
 public:
  explicit SmallTmpfs(std::string path, const std::string& options = "size=1m");
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  const std::string& path() const { return path_; }
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

}  // namespace testkit
