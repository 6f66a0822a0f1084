#include "cli/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/console.h"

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
  show_console();  // opening a FIFO waits for its other end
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

File File::open_write_keep(const std::string& path, int* err) {
  return open_with(path, O_WRONLY | O_CREAT, err);
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::int64_t file_size(int fd, int* err) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    if (err) *err = errno;
    return -1;
  }
  return static_cast<std::int64_t>(st.st_size);
}

long read_some(int fd, char* dst, std::size_t n, int* err) {
  show_console();
  for (;;) {
    ssize_t got = ::read(fd, dst, n);
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) continue;
    if (err) *err = errno;
    return -1;
  }
}

long read_full(int fd, char* dst, std::size_t n, int* err) {
  std::size_t got = 0;
  while (got < n) {
    long r = read_some(fd, dst + got, n - got, err);
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<long>(got);
}

namespace {

// Writes all `n` bytes, from `offset` of the file when it is not negative,
// looping over short writes; `*written` gets the bytes that went out. A
// write that takes nothing would loop for ever, so it counts as EIO.
int write_loop(int fd, const char* src, std::size_t n, std::int64_t offset, std::size_t* written) {
  std::size_t done = 0;
  int error = 0;
  while (done < n) {
    ssize_t put = offset < 0 ? ::write(fd, src + done, n - done)
                             : ::pwrite(fd, src + done, n - done,
                                        static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error = put < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  if (written) *written = done;
  return error;
}

}  // namespace

int write_all(int fd, const char* src, std::size_t n, std::size_t* written) {
  if (fd > STDERR_FILENO) show_console();
  return write_loop(fd, src, n, -1, written);
}

int pwrite_all(int fd, const char* src, std::size_t n, std::uint64_t offset) {
  return write_loop(fd, src, n, static_cast<std::int64_t>(offset), nullptr);
}

}  // namespace cli
