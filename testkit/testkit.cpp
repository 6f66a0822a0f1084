/*
 * Runs built tools for the end-to-end tests and handles their files. run() starts a tool through
 * start() with three pipes and serves them in one poll loop until both output pipes close, killing
 * the tool at a deadline when asked, then reaps it. ScratchDir owns a mkdtemp folder whose run()
 * makes it the tool's working directory. The free helpers read, write and list files by path.
 */
#include "testkit/testkit.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testkit/process.h"

namespace testkit {

namespace {

void set_nonblock(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

std::string tool(std::string_view name) {
  const char* dir = std::getenv("TREVIK_TOOLS_DIR");
  // An empty TREVIK_TOOLS_DIR counts as unset and falls back to the build's own folder.
  std::string path = dir && *dir ? dir : TREVIK_BUILD_TOOLS_DIR;
  path += '/';
  path += name;
  return path;
}

bool sanitized(const std::string& exe) {
  // A sanitized executable needs the sanitizer's run-time library, whose
  // name its dynamic section holds. Tests ask once per test, so the
  // answer is kept per path.
  static std::mutex guard;
  // Keyed on the exact path string, so one file reached by two spellings is read twice.
  static std::map<std::string, bool> known;
  std::lock_guard<std::mutex> lock(guard);
  auto found = known.find(exe);
  if (found != known.end()) return found->second;
  // Reads the whole executable and searches its bytes for the library names; read_file throws when
  // exe cannot be read.
  const std::string bytes = read_file(exe);
  const bool yes = bytes.find("libasan.so") != std::string::npos ||
                   bytes.find("libtsan.so") != std::string::npos;
  known.emplace(exe, yes);
  return yes;
}

RunResult run(const std::string& exe, const std::vector<std::string>& args,
              const RunOptions& options) {
  if (access(exe.c_str(), X_OK) != 0) {
    throw std::runtime_error("no tool to run: " + exe + ": " + std::strerror(errno));
  }
  // The test's ends of the pipes stay out of the child (close-on-exec), so
  // the child sees its input end when the test closes it.
  int in[2], out[2], err[2];
  // in is the tool's stdin, written through in[1]; out and err are its stdout and stderr, read
  // through their [0] ends.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  StartOptions start_options;
  start_options.cwd = options.cwd;
  start_options.env = options.env;
  start_options.shell_prefix = options.shell_prefix;
  start_options.input_fd = in[0];
  start_options.console_fd = out[1];
  start_options.error_fd = err[1];
  const pid_t pid = start(exe, args, start_options);
  // The child's ends must close here, or the output pipes would never report end-of-file and the
  // loop below would not end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A tool that ends without reading all its input must not kill the test.
  signal(SIGPIPE, SIG_IGN);
  // Nonblocking ends let one poll loop serve all three pipes, so a full stdin pipe never stops the
  // test from draining a tool blocked on a full stdout.
  set_nonblock(in[1]);
  set_nonblock(out[0]);
  set_nonblock(err[0]);

  RunResult result;
  std::size_t fed = 0;
  int in_fd = in[1];
  // With nothing to feed, closing at once gives the tool end-of-file on its first read.
  if (options.stdin_data.empty() && !options.stdin_stays_open) {
    close(in_fd);
    in_fd = -1;
  }
  int out_fd = out[0], err_fd = err[0];
  bool feeding = !options.stdin_data.empty();
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(options.kill_after_ms);
  bool killed = false;
  char buf[65536];
  // The loop ends when both outputs close, not when the process exits, so a descendant still
  // holding a pipe keeps it running.
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (feeding) fds[n++] = {in_fd, POLLOUT, 0};
    int wait_ms = -1;
    // With 2000 ms allowed and 1500 gone, poll waits 500 ms; a negative remainder becomes 0. After
    // the kill, or with kill_after_ms 0, the wait is unbounded and relies on the pipes closing.
    if (options.kill_after_ms > 0 && !killed) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      wait_ms = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    int ready = poll(fds, n, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // No event before the deadline: the tool is killed once, and the loop then drains what is
    // left.
    if (ready == 0) {
      kill(pid, SIGKILL);
      killed = true;
      continue;
    }
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      int fd = fds[i].fd;
      // A partial write leaves fed midway, and poll reports POLLOUT again when the pipe has room.
      if (fd == in_fd) {
        ssize_t put =
            write(in_fd, options.stdin_data.data() + fed, options.stdin_data.size() - fed);
        if (put > 0) fed += static_cast<std::size_t>(put);
        // Since SIGPIPE is ignored, a tool that closed its stdin gives EPIPE here; any such error
        // counts the rest as fed, so feeding stops.
        if (put < 0 && errno != EAGAIN) fed = options.stdin_data.size();
        if (fed == options.stdin_data.size()) {
          feeding = false;
          if (!options.stdin_stays_open) {
            close(in_fd);
            in_fd = -1;
          }
        }
        continue;
      }
      // POLLHUP with no data also lands here: read returns 0 and the descriptor is closed.
      ssize_t got = read(fd, buf, sizeof buf);
      if (got > 0) {
        (fd == out_fd ? result.out : result.err).append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EAGAIN) {
        close(fd);
        (fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
  }
  // Still open only with stdin_stays_open, so the tool saw no end-of-file while it ran.
  if (in_fd >= 0) close(in_fd);
  const int status = wait_status(pid);
  // A signal death maps to 128 + number, e.g. SIGKILL gives 137, as a shell reports it.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/trevik-test-XXXXXX";
  // mkdtemp replaces the six X's in place, so pattern must be a writable string.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing; a failed removal is left
  // unreported.
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::file(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

void ScratchDir::write(std::string_view name, std::string_view bytes) const {
  write_file(file(name), bytes);
}

std::string ScratchDir::read(std::string_view name) const { return read_file(file(name)); }

bool ScratchDir::exists(std::string_view name) const { return std::filesystem::exists(file(name)); }

RunResult ScratchDir::run(const std::string& exe, const std::vector<std::string>& args,
                          RunOptions options) const {
  // options arrives by value, so setting cwd leaves the caller's copy unchanged.
  options.cwd = path_;
  return testkit::run(exe, args, options);
}

std::string read_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot read " + path);
  std::string bytes;
  struct stat st;
  // Only regular files give a useful size; pipes and devices skip the reserve.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    bytes.reserve(static_cast<std::size_t>(st.st_size));
  char block[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got > 0) {
      bytes.append(block, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      throw std::runtime_error("cannot read " + path);
    }
  }
  ::close(fd);
  return bytes;
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream state catches both a failed open and a failed write; empty bytes still leave an
  // empty file.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be opened yields an empty list, not an error.
  while (dirent* e = dir ? ::readdir(dir) : nullptr) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  if (dir) ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string crlf(std::string_view text) {
  std::string s;
  for (char c : text) {
    // Every \n gets a \r, even one already after a \r: "a\r\n" becomes "a\r\r\n".
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
}

std::string fifo_writer_after(std::string_view marker, std::string_view write) {
  std::string m(marker), w(write);
  // Stdout is redirected first, so the tool writes to console. A background shell then checks
  // every 50 ms, up to 100 tries, records grep -c's count in seen, and runs write; the trailing &
  // lets the prefix go on to exec the tool.
  return "exec >console;"
         "timeout 20 sh -c 'i=0; until grep -q " +
         m +
         " console || [ $i -ge 100 ];"
         " do sleep 0.05; i=$((i+1)); done; grep -c " +
         m + " console >seen; " + w + "' >/dev/null 2>&1 &";
}

}  // namespace testkit
