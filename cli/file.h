// Owned file descriptors. Every tool opens its files through here, so a
// descriptor is closed on every path and an error comes back as a saved
// errno, never printed. Every call in cli that opens a file reports the
// system's refusal this one way, a closed result and errno in `*err`; only
// a call that may also refuse for a reason of its own (create_output,
// open_pair) returns a failure value that names which. Opening never
// touches the console (see cli/io.h): opening a FIFO waits for its other
// end, so a tool on its main thread opens through cli/ordered.h (or
// open_input, create_output), which shows the console first.
#pragma once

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

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int release();
  /// Closes the descriptor; returns 0 or the errno of the failed close.
  int close();

 private:
  int fd_ = -1;
};

/// True when `path` names something to read that is neither a regular file
/// nor a folder: a FIFO, a device, standard input by its /dev name. An
/// output name derived from such a name would be no place for a file.
bool names_a_stream(const std::string& path);

/// True when both names exist and denote the same file (same device and
/// inode). A name that does not exist yet never matches.
bool same_file(const std::string& a, const std::string& b);

/// The permission bits a newly created file gets: 0666 less the umask.
unsigned new_file_mode();

/// True when `a` is a FIFO and `b` names that same FIFO: a tool cannot
/// write back what it read from a FIFO, and opening it to write would wait
/// for a reader that never comes.
bool same_fifo(const std::string& a, const std::string& b);

}  // namespace cli
