// Reading and writing whole blocks on a descriptor: the loops over short
// reads and writes and over EINTR that every tool needs. None of these
// calls touches the console, so any thread may use them. A tool on its main
// thread shows the console (cli::show_console) where it starts to wait on
// a file, so that console text and file output keep their order: open_input
// and create_output do that for it, and so do the calls of cli/ordered.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cli {

/// Reads up to `n` bytes, retrying on EINTR. Returns bytes read, 0 at the
/// end, or -1 with errno saved in `*err`.
long read_some(int fd, char* dst, std::size_t n, int* err);
/// Reads until `n` bytes are in or the input ends, so a pipe that hands
/// over a few bytes at a time still fills the buffer. Returns the bytes
/// read (fewer than `n` only at the end), or -1 with errno in `*err`.
long read_full(int fd, char* dst, std::size_t n, int* err);
/// Reads up to `n` bytes at `offset` of a regular file, retrying on EINTR,
/// leaving the descriptor's own position alone. Returns bytes read, 0 at
/// the end, or -1 with errno saved in `*err`.
long pread_some(int fd, char* dst, std::size_t n, std::uint64_t offset, int* err);
/// Writes all `n` bytes, looping over short writes. Returns 0 or errno;
/// `*written`, when asked for, gets the bytes that went out.
int write_all(int fd, const char* src, std::size_t n, std::size_t* written = nullptr);
/// Writes all `n` bytes at `offset` of a regular file, looping over short
/// writes. Returns 0 or errno.
int pwrite_all(int fd, const char* src, std::size_t n, std::uint64_t offset);

}  // namespace cli
