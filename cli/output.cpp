#include "cli/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "cli/console.h"

namespace cli {

unsigned new_file_mode() {
  // The umask can only be read by setting it; it is put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

Output create_output(const std::string& path, const std::string* refuse_same_as) {
  Output out;
  if (refuse_same_as != nullptr && same_file(*refuse_same_as, path)) {
    out.failure = OutputFailure::kSameFile;
    return out;
  }
  show_console();  // a FIFO waits here for its reader
  out.file = File::open_write(path, &out.error);
  if (!out.file.is_open()) out.failure = OutputFailure::kOpen;
  return out;
}

Replacement::Replacement(Replacement&& other) noexcept
    : file_(std::move(other.file_)),
      target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      durability_(other.durability_),
      on_interrupt_(std::move(other.on_interrupt_)) {
  other.temp_.clear();
}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
  if (this != &other) {
    discard();
    file_ = std::move(other.file_);
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
    durability_ = other.durability_;
    on_interrupt_ = std::move(other.on_interrupt_);
    other.temp_.clear();
  }
  return *this;
}

Replacement::~Replacement() { discard(); }

void Replacement::discard() {
  file_.close();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  on_interrupt_.forget();
}

namespace {

// Through a symbolic link the file to replace is the one it names; the
// link itself stays.
std::string real_target(const std::string& target) {
  char real[PATH_MAX];
  return ::realpath(target.c_str(), real) != nullptr ? std::string(real) : target;
}

// "dir/" for "dir/name", "" for a bare name.
std::string folder_part(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

std::string Replacement::folder_of(const std::string& target) {
  struct stat st;
  const bool link = ::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  std::string folder = folder_part(link ? real_target(target) : target);
  if (folder.empty()) return ".";
  if (folder.size() > 1) folder.pop_back();  // "dir", but "/" stays "/"
  return folder;
}

Replacement Replacement::create(const std::string& target, int* err, Durability durability) {
  show_console();
  Replacement r;
  r.target_ = real_target(target);
  std::string folder = folder_part(r.target_);
  std::string base = r.target_.substr(folder.size());
  std::string temp = folder + "." + base + ".new-XXXXXX";
  // The interrupts wait from before the file exists until its name is
  // armed for removal, so no moment is left in which one would leave the
  // file behind.
  remove_on_interrupt_install();
  InterruptsHeld held;
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    if (err) *err = errno;
    return Replacement();
  }
  r.on_interrupt_ = RemoveOnInterrupt(temp);
  r.file_ = File(fd);
  r.temp_ = std::move(temp);
  r.durability_ = durability;
  return r;
}

int Replacement::commit() {
  if (!file_.is_open()) return EBADF;
  int error = 0;
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0) {
    if (::geteuid() == 0 && ::fchown(file_.fd(), st.st_uid, st.st_gid) != 0) error = errno;
    if (error == 0 && ::fchmod(file_.fd(), st.st_mode & 07777) != 0) error = errno;
  } else {
    // The target went away meanwhile: the result becomes an ordinary new file.
    if (::fchmod(file_.fd(), new_file_mode()) != 0) error = errno;
  }
  if (error == 0 && durability_ == Durability::kSync && ::fsync(file_.fd()) != 0) error = errno;
  if (int close_error = file_.close(); error == 0) error = close_error;
  if (error == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) {
    discard();
    return error;
  }
  temp_.clear();
  on_interrupt_.forget();  // the name now leads to the result
  if (durability_ == Durability::kNoSync) return 0;
  // The rename is durable only once the folder itself is on the disk.
  const std::string folder = folder_part(target_);
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 0;
}

namespace {

// Whether writing `path` through a replacement leaves everything the user
// sees as a plain write would: the name, its permission bits and owner,
// and its links.
bool replaceable(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // Nothing at all by that name (not even a dangling link, whose target
    // a plain write would create).
    return errno == ENOENT && ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
  }
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
  if (st.st_uid != ::geteuid() && ::geteuid() != 0) return false;
  std::string folder = folder_part(real_target(path));
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

Destination Destination::open(const std::string& path, const std::string* source, int* err) {
  Destination d;
  if (source != nullptr && same_file(*source, path)) {
    d.replacement_ = Replacement::create(path, err, Durability::kSync);
    d.onto_source_ = true;
  } else if (replaceable(path)) {
    d.replacement_ = Replacement::create(path, err, Durability::kNoSync);
  } else {
    show_console();
    d.file_ = File::open_write(path, err);
  }
  return d;
}

bool same_fifo(const std::string& a, const std::string& b) {
  struct stat st;
  return ::stat(a.c_str(), &st) == 0 && S_ISFIFO(st.st_mode) && same_file(a, b);
}

}  // namespace cli
