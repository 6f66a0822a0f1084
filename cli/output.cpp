#include "cli/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "cli/console.h"

namespace cli {

Output create_output(const std::string& path, const std::string* refuse_same_as) {
  Output out;
  if (refuse_same_as != nullptr && same_file(*refuse_same_as, path)) {
    out.failure = OutputFailure::kSameFile;
    return out;
  }
  out.file = File::open_write(path, &out.error);
  if (!out.file.is_open()) out.failure = OutputFailure::kOpen;
  return out;
}

Replacement::Replacement(Replacement&& other) noexcept
    : file_(std::move(other.file_)),
      target_(std::move(other.target_)),
      temp_(std::move(other.temp_)) {
  other.temp_.clear();
}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
  if (this != &other) {
    discard();
    file_ = std::move(other.file_);
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
    other.temp_.clear();
  }
  return *this;
}

Replacement::~Replacement() { discard(); }

void Replacement::discard() {
  file_.close();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

Replacement Replacement::create(const std::string& target, int* err) {
  show_console();
  Replacement r;
  // Through a symbolic link the file to replace is the one it names; the
  // link itself stays.
  char real[PATH_MAX];
  r.target_ = ::realpath(target.c_str(), real) != nullptr ? std::string(real) : target;
  std::string::size_type slash = r.target_.rfind('/');
  std::string folder = slash == std::string::npos ? "" : r.target_.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? r.target_ : r.target_.substr(slash + 1);
  std::string temp = folder + "." + base + ".new-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    if (err) *err = errno;
    return Replacement();
  }
  r.file_ = File(fd);
  r.temp_ = std::move(temp);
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
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(file_.fd(), 0666 & ~mask) != 0) error = errno;
  }
  if (error == 0 && ::fsync(file_.fd()) != 0) error = errno;
  if (int close_error = file_.close(); error == 0) error = close_error;
  if (error == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) {
    discard();
    return error;
  }
  temp_.clear();
  // The rename is durable only once the folder itself is on the disk.
  std::string::size_type slash = target_.rfind('/');
  std::string folder = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 0;
}

Destination Destination::open(const std::string& path, const std::string* source, int* err) {
  Destination d;
  if (source != nullptr && same_file(*source, path))
    d.replacement_ = Replacement::create(path, err);
  else
    d.file_ = File::open_write(path, err);
  return d;
}

}  // namespace cli
