// The reads, writes and opens of a tool's main thread, each after the
// console text before it is out (show_console): the call may wait on a
// FIFO or a terminal, or its bytes may reach the console itself, so console
// text and file bytes keep their order. cli/io.h, cli/stream.h and
// cli/file.h stay free of the console, since LINORD's second thread reads
// and writes through them and must never touch it; a tool's main thread
// uses these instead.
#pragma once

#include <cstddef>
#include <string>

#include "cli/console.h"
#include "cli/file.h"
#include "cli/io.h"
#include "cli/stream.h"

namespace cli {

/// File::open_read, after the console: opening a FIFO waits for its writer.
inline File ordered_open_read(const std::string& path, int* err) {
  show_console();
  return File::open_read(path, err);
}

/// read_some, after the console.
inline long ordered_read_some(int fd, char* dst, std::size_t n, int* err) {
  show_console();
  return read_some(fd, dst, n, err);
}

/// read_full, after the console.
inline long ordered_read_full(int fd, char* dst, std::size_t n, int* err) {
  show_console();
  return read_full(fd, dst, n, err);
}

/// write_all, after the console: `fd` may be the console itself.
inline int ordered_write_all(int fd, const char* src, std::size_t n,
                             std::size_t* written = nullptr) {
  show_console();
  return write_all(fd, src, n, written);
}

/// A Reader that shows the console before every block it reads.
inline Reader ordered_reader(int fd, Mode mode = Mode::kBinary, std::size_t block = kDefaultBlock) {
  return Reader(fd, mode, block, show_console);
}

/// A Writer that shows the console before every block it writes.
inline Writer ordered_writer(int fd, Mode mode = Mode::kBinary, std::size_t block = kDefaultBlock) {
  return Writer(fd, mode, block, show_console);
}

}  // namespace cli
