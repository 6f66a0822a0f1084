// Owned file descriptors and the few questions tools ask about files.
// Every tool opens its files through here, so a descriptor is closed on
// every path and an error comes back as a saved errno, never printed.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

/// An owned file descriptor. Closing is explicit on the success path (so
/// its result can be checked) and automatic on every other path.
class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(File&& other) noexcept : fd_(other.release()) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  /// Opens for reading. On failure the File is closed and `*err` holds errno.
  static File open_read(const std::string& path, int* err);
  /// Creates or truncates for writing (mode 0666 before umask).
  static File open_write(const std::string& path, int* err);
  /// Opens for writing without truncating, creating the file if needed.
  static File open_write_keep(const std::string& path, int* err);

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int release();
  /// Closes the descriptor; returns 0 or the errno of the failed close.
  int close();

 private:
  int fd_ = -1;
};

/// True when both names exist and denote the same file (same device and
/// inode). A name that does not exist yet never matches.
bool same_file(const std::string& a, const std::string& b);

/// Size in bytes of an open file as the file system reports it, or -1 with
/// `*err` set.
std::int64_t file_size(int fd, int* err);

/// Reads up to `n` bytes, retrying on EINTR. Returns bytes read, 0 at the
/// end, or -1 with errno saved in `*err`. Shows the console first: the
/// read may wait (a FIFO, a terminal).
long read_some(int fd, char* dst, std::size_t n, int* err);
/// Reads until `n` bytes are in or the input ends, so a pipe that hands
/// over a few bytes at a time still fills the buffer. Returns the bytes
/// read (fewer than `n` only at the end), or -1 with errno in `*err`.
long read_full(int fd, char* dst, std::size_t n, int* err);
/// Writes all `n` bytes, looping over short writes. Returns 0 or errno;
/// `*written`, when asked for, gets the bytes that went out. Writing to a
/// file (not the console's own descriptors) shows the console first, so
/// console text and file output keep their order.
int write_all(int fd, const char* src, std::size_t n, std::size_t* written = nullptr);
/// Writes all `n` bytes at `offset` of a regular file, looping over short
/// writes. Returns 0 or errno. It leaves the console alone, so a second
/// thread may use it: the place of these bytes in the file is fixed, so no
/// console text can come out of order with them.
int pwrite_all(int fd, const char* src, std::size_t n, std::uint64_t offset);

}  // namespace cli
