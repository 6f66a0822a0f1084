#include "cli/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/console.h"
#include "cli/io.h"
#include "cli/stream.h"

namespace cli {

Input open_input(const std::string& path, int* err) {
  Input in;
  show_console();  // a FIFO waits here for its writer
  in.file = File::open_read(path, err);
  if (!in.file.is_open()) return in;
  struct stat st;
  if (::fstat(in.file.fd(), &st) != 0) {
    if (err) *err = errno;
    in.file = File();
    return in;
  }
  // A /proc file is "regular" with size 0 and still has content: only a
  // regular file with a size is trusted to know it.
  in.stream = !S_ISREG(st.st_mode) || st.st_size == 0;
  in.size = in.stream ? 0 : static_cast<std::uint64_t>(st.st_size);
  return in;
}

std::string temporary_folder() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

namespace {

// An unnamed file for the spooled bytes: gone with the process whatever
// happens, so a kill leaves nothing behind.
File temporary_file(int* err) {
  std::string folder = temporary_folder();
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return File(fd);
  std::string name = folder + "/.spool-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    *err = errno;
    return File();
  }
  ::unlink(name.c_str());
  return File(fd);
}

}  // namespace

SpoolFailure spool(Input& in, SpoolEnd end) {
  if (!in.stream) return {};
  int error = 0;
  File temp = temporary_file(&error);
  if (!temp.is_open()) return {error, false};
  std::vector<char> block(1 << 18);
  std::uint64_t total = 0;
  show_console();  // the stream may keep the reads waiting
  for (;;) {
    long got = read_some(in.file.fd(), block.data(), block.size(), &error);
    if (got < 0) return {error, true};
    if (got == 0) break;
    bool ended = false;
    if (end == SpoolEnd::kAtEndOfText) {
      if (const void* mark = std::memchr(block.data(), kEndOfText, static_cast<std::size_t>(got))) {
        got = static_cast<const char*>(mark) - block.data() + 1;  // the 1A goes along
        ended = true;
      }
    }
    if ((error = write_all(temp.fd(), block.data(), static_cast<std::size_t>(got))) != 0)
      return {error, false};
    total += static_cast<std::uint64_t>(got);
    if (ended) break;
  }
  if (::lseek(temp.fd(), 0, SEEK_SET) != 0) return {errno, false};
  in.file = std::move(temp);
  in.stream = false;
  in.size = total;
  return {};
}

}  // namespace cli
