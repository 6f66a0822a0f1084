#include "linord/workfiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <new>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/console.h"
#include "cli/io.h"
#include "cli/ordered.h"
#include "linord/budget.h"

namespace linord {

std::string WorkFiles::path(std::string_view name) const {
  if (dir_.empty()) return std::string(name);
  return dir_ + "/" + std::string(name);
}

namespace {

bool same_inode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What makes an existing file unfit to be a work file, or nullptr.
const char* unfit(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (!S_ISREG(st.st_mode)) return "a device or socket";
  if (st.st_nlink != 1) return "a file with other names";
  if (st.st_uid != ::geteuid()) return "another user's file";
  return nullptr;
}

int open_retrying(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

enum class Opened { kMade, kFound, kGone, kRefused, kFailed };

// Opens a work file for reading and writing without following a link and
// without waiting on a FIFO, and touches none of its bytes. kMade only when
// this very call created it (so it is this run's alone); kFound for a file
// that was there, fit to be a work file; kGone when the name vanished
// between the tries. `*refusal` says why an existing file cannot serve.
Opened open_work_file(const std::string& path, cli::File* file, const char** refusal, int* err) {
  int fd = open_retrying(path, O_CREAT | O_EXCL);
  if (fd >= 0) {
    *file = cli::File(fd);
    return Opened::kMade;
  }
  if (errno != EEXIST) {
    *err = errno;
    return Opened::kFailed;
  }
  // Looked at before it is opened, so that no device is ever opened.
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return Opened::kGone;
  if ((*refusal = unfit(st)) != nullptr) return Opened::kRefused;
  fd = open_retrying(path, O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return Opened::kGone;
    // Something else took the name between the look and the open.
    if (errno == ELOOP)
      *refusal = "a symbolic link";
    else if (errno == EISDIR)
      *refusal = "a folder";
    else
      *err = errno;
    return *refusal ? Opened::kRefused : Opened::kFailed;
  }
  cli::File found(fd);
  if (::fstat(fd, &st) != 0) {
    *err = errno;
    return Opened::kFailed;
  }
  if ((*refusal = unfit(st)) != nullptr) return Opened::kRefused;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *file = std::move(found);
  return Opened::kFound;
}

// True while `name` still leads to the file open as `fd`.
bool still_names(const std::string& name, int fd) {
  struct stat by_fd, by_name;
  return fd >= 0 && ::fstat(fd, &by_fd) == 0 && ::lstat(name.c_str(), &by_name) == 0 &&
         same_inode(by_fd, by_name);
}

// Empties a work file this run holds; one left by an earlier run may have
// been readable by others, and the lines of this one are not.
int empty_for_the_user(int fd) {
  struct stat st;
  if (::ftruncate(fd, 0) != 0 || ::fstat(fd, &st) != 0) return errno;
  if ((st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0) return errno;
  return 0;
}

// Tries before a run gives up on names that other runs keep making and
// removing under it.
constexpr int kAttempts = 100;

}  // namespace

std::function<void()> g_after_tmp_opened;

WorkFiles::OpenFailure WorkFiles::lock_tmp(int* err) {
  const std::string tmp_path = path(kTmpName);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    cli::File tmp;
    refusal_ = nullptr;
    const Opened opened = open_work_file(tmp_path, &tmp, &refusal_, err);
    switch (opened) {
      case Opened::kGone: continue;
      case Opened::kRefused: return OpenFailure::kTmpRefused;
      case Opened::kFailed: return OpenFailure::kTmpFailed;
      case Opened::kMade:
      case Opened::kFound: break;
    }
    if (g_after_tmp_opened) std::exchange(g_after_tmp_opened, nullptr)();
    if (::flock(tmp.fd(), LOCK_EX | LOCK_NB) != 0) {
      // Whoever holds the lock owns the file, even one this run made a
      // moment ago: it is left as it is.
      if (errno == EWOULDBLOCK) return OpenFailure::kBusy;
      *err = errno;
      return OpenFailure::kTmpFailed;
    }
    // A run that ends deletes the file it locked and then lets go of the
    // lock: the lock is worth something only while the name still leads
    // to the file locked.
    if (!still_names(tmp_path, tmp.fd())) continue;
    tmp_created_ = opened == Opened::kMade;
    if (tmp_created_) tmp_on_interrupt_ = cli::RemoveOnInterrupt(tmp_path);
    tmp_held_ = std::move(tmp);
    return OpenFailure::kNone;
  }
  return OpenFailure::kBusy;
}

// Only the holder of the lock on "LINORD.TMP" touches "LINORD.SEK", so a
// file found there is normally left by a run that ended early. It is
// locked too: should someone delete the name "LINORD.TMP" of a run in
// progress, a later run could lock a new file of that name, but still
// not take the segment ends of the first.
WorkFiles::OpenFailure WorkFiles::take_sek(int* err) {
  const std::string sek_path = path(kSekName);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    cli::File sek;
    refusal_ = nullptr;
    const Opened opened = open_work_file(sek_path, &sek, &refusal_, err);
    switch (opened) {
      case Opened::kGone: continue;
      case Opened::kRefused: return OpenFailure::kSekRefused;
      case Opened::kFailed: return OpenFailure::kSekFailed;
      case Opened::kMade:
      case Opened::kFound: break;
    }
    if (::flock(sek.fd(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return OpenFailure::kBusy;
      *err = errno;
      return OpenFailure::kSekFailed;
    }
    if (!still_names(sek_path, sek.fd())) continue;
    sek_created_ = opened == Opened::kMade;
    if (sek_created_) sek_on_interrupt_ = cli::RemoveOnInterrupt(sek_path);
    sek_held_ = std::move(sek);
    return OpenFailure::kNone;
  }
  return OpenFailure::kBusy;
}

WorkFiles::OpenFailure WorkFiles::open(int* err) {
  cli::remove_on_interrupt_install();
  cli::show_console();
  // From before a file is made until it is named for removal, an interrupt
  // waits: it then finds the file named. Nothing here waits for long.
  cli::InterruptsHeld held;
  if (OpenFailure r = lock_tmp(err); r != OpenFailure::kNone) return r;
  if (OpenFailure r = take_sek(err); r != OpenFailure::kNone) return r;
  if ((*err = empty_for_the_user(tmp_held_.fd())) != 0) return OpenFailure::kTmpFailed;
  if ((*err = empty_for_the_user(sek_held_.fd())) != 0) return OpenFailure::kSekFailed;
  made_ = true;
  // From here on the files hold this run's lines: an interrupt removes
  // them even where an earlier run had left them.
  if (!tmp_created_) tmp_on_interrupt_ = cli::RemoveOnInterrupt(path(kTmpName));
  if (!sek_created_) sek_on_interrupt_ = cli::RemoveOnInterrupt(path(kSekName));
  tmp_ = cli::File(::dup(tmp_held_.fd()));
  sek_ = cli::File(::dup(sek_held_.fd()));
  if (!tmp_.is_open() || !sek_.is_open()) {
    *err = errno;
    return tmp_.is_open() ? OpenFailure::kSekFailed : OpenFailure::kTmpFailed;
  }
  return OpenFailure::kNone;
}

int WorkFiles::append_segment_end(std::uint64_t end) {
  const auto v = static_cast<std::uint32_t>(end);
  const char record[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                          static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  return cli::ordered_write_all(sek_.fd(), record, sizeof record);
}

cli::File WorkFiles::reopen(std::string_view name, int* err) const {
  const cli::File& held = name == kSekName ? sek_held_ : tmp_held_;
  cli::File file(::dup(held.fd()));
  if (!file.is_open() || ::lseek(file.fd(), 0, SEEK_SET) != 0) {
    *err = errno;
    return cli::File();
  }
  return file;
}

std::string WorkFiles::keep_lines() {
  const std::string tmp_path = path(kTmpName);
  if (!still_names(tmp_path, tmp_held_.fd())) return {};
  // A name with the process id, and a number when an earlier run with the
  // same id kept its lines here too; link() never replaces a file.
  const std::string base = path("LINORD-" + std::to_string(::getpid()));
  for (int n = 0; n < 1000; ++n) {
    std::string kept = base;
    if (n != 0) kept.append("-").append(std::to_string(n));
    kept.append(".txt");
    if (::link(tmp_path.c_str(), kept.c_str()) == 0) {
      remove();  // the lines now live under the new name alone
      return kept;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

void WorkFiles::remove() {
  tmp_.close();
  sek_.close();
  // Only names that still lead to this run's files are deleted: in a
  // folder others may write to, a name may have been taken meanwhile.
  const std::string sek_path = path(kSekName), tmp_path = path(kTmpName);
  if ((made_ || sek_created_) && still_names(sek_path, sek_held_.fd())) ::unlink(sek_path.c_str());
  if ((made_ || tmp_created_) && still_names(tmp_path, tmp_held_.fd())) ::unlink(tmp_path.c_str());
  sek_on_interrupt_.forget();
  tmp_on_interrupt_.forget();
  sek_held_.close();
  tmp_held_.close();
  made_ = tmp_created_ = sek_created_ = false;
}

const char* WorkFiles::work_file_named(const std::string& file) const {
  // Follow links by hand as far as they lead, so that a dangling link to a
  // work file's name is caught as well.
  std::string name = file;
  struct stat st;
  for (int hops = 0; hops < 40 && ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
    char target[PATH_MAX];
    ssize_t n = ::readlink(name.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    std::string to(target, static_cast<std::size_t>(n));
    std::string::size_type slash = name.rfind('/');
    name = to[0] == '/' || slash == std::string::npos ? to : name.substr(0, slash + 1) + to;
  }
  for (const char* work : {kTmpName, kSekName}) {
    const std::string work_path = path(work);
    if (cli::same_file(name, work_path)) return work;
    if (::stat(name.c_str(), &st) == 0) continue;
    std::string::size_type slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    struct stat a, b;
    if (base == work && ::stat(folder.c_str(), &a) == 0 &&
        ::stat(dir_.empty() ? "." : dir_.c_str(), &b) == 0 && same_inode(a, b))
      return work;
  }
  return nullptr;
}

std::vector<std::uint64_t> unwrap_segment_ends(const std::vector<std::uint32_t>& stored) {
  std::vector<std::uint64_t> ends;
  ends.reserve(stored.size());
  std::uint64_t previous = 0;
  for (std::uint32_t low : stored) {
    std::uint64_t end = (previous & ~std::uint64_t{0xFFFFFFFF}) | low;
    if (end < previous) end += std::uint64_t{1} << 32;
    ends.push_back(end);
    previous = end;
  }
  return ends;
}

namespace {

// Size in bytes of an open file as the file system reports it, or -1 with
// `*err` set.
std::int64_t file_size(int fd, int* err) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *err = errno;
    return -1;
  }
  return static_cast<std::int64_t>(st.st_size);
}

}  // namespace

Outcome read_segment_ends(const WorkFiles& work, std::vector<std::uint64_t>* ends) {
  int err = 0;
  cli::File sek = work.reopen(kSekName, &err);
  if (!sek.is_open()) return {Failure::kOpen, kSekName, err};
  std::int64_t size = file_size(sek.fd(), &err);
  std::vector<std::uint32_t> stored;
  if (!try_memory([&] {
        stored.resize(size > 0 ? static_cast<std::size_t>(size) / 4 : 0);
        ends->reserve(stored.size());
      }))
    return {Failure::kMemory, {}, 0};
  std::size_t bytes = stored.size() * 4;
  long got =
      bytes ? cli::ordered_read_full(sek.fd(), reinterpret_cast<char*>(stored.data()), bytes, &err)
            : 0;
  if (size < 0 || got != static_cast<long>(bytes)) return {Failure::kSekRead, {}, err};
  for (std::uint32_t& v : stored) {  // stored little-endian, whatever the machine
    const auto* b = reinterpret_cast<const unsigned char*>(&v);
    v = b[0] | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
  }
  *ends = unwrap_segment_ends(stored);
  return {};
}

}  // namespace linord
