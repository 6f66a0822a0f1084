#include "cli/io.h"

#include <cerrno>
#include <unistd.h>

namespace cli {

long read_some(int fd, char* dst, std::size_t n, int* err) {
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

long pread_some(int fd, char* dst, std::size_t n, std::uint64_t offset, int* err) {
  for (;;) {
    ssize_t got = ::pread(fd, dst, n, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) continue;
    if (err) *err = errno;
    return -1;
  }
}

namespace {

// Writes all `n` bytes, from `offset` of the file when it is not negative,
// looping over short writes; `*written` gets the bytes that went out. A
// write that takes nothing would loop for ever, so it counts as EIO.
int write_loop(int fd, const char* src, std::size_t n, std::int64_t offset, std::size_t* written) {
  std::size_t done = 0;
  int error = 0;
  while (done < n) {
    ssize_t put = offset < 0
                      ? ::write(fd, src + done, n - done)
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
  return write_loop(fd, src, n, -1, written);
}

int pwrite_all(int fd, const char* src, std::size_t n, std::uint64_t offset) {
  return write_loop(fd, src, n, static_cast<std::int64_t>(offset), nullptr);
}

}  // namespace cli
