#include "cli/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

File::~File() { close(); }

int File::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

int File::close() {
  if (fd_ < 0) return 0;
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0 ? 0 : errno;
}

static File open_with(const std::string& path, int flags, int* err) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && err) *err = errno;
  return File(fd);
}

File File::open_read(const std::string& path, int* err) {
  File f = open_with(path, O_RDONLY, err);
  if (!f.is_open()) return f;
  // A directory opens for reading on Linux but cannot be read as a file;
  // reporting it here gives the same message a user gets from other tools.
  struct stat st;
  if (::fstat(f.fd(), &st) == 0 && S_ISDIR(st.st_mode)) {
    if (err) *err = EISDIR;
    return File();
  }
  return f;
}

File File::open_write(const std::string& path, int* err) {
  return open_with(path, O_WRONLY | O_CREAT | O_TRUNC, err);
}

bool names_a_stream(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

unsigned new_file_mode() {
  // The umask can only be read by setting it; it is put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool same_fifo(const std::string& a, const std::string& b) {
  struct stat st;
  return ::stat(a.c_str(), &st) == 0 && S_ISFIFO(st.st_mode) && same_file(a, b);
}

}  // namespace cli
