#include "cli/replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "cli/console.h"
#include "cli/io.h"
#include "cli/metadata.h"
#include "cli/path.h"

namespace cli {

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

std::string Replacement::folder_of(const std::string& target) {
  struct stat st;
  const bool link = ::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  std::string folder = folder_part(link ? real_target(target) : target);
  if (folder.empty()) return ".";
  if (folder.size() > 1) folder.pop_back();  // "dir", but "/" stays "/"
  return folder;
}

namespace {

// The hidden new file's name: "." + the target's name + ".new-XXXXXX",
// with the target's name shortened where the whole would pass the folder's
// limit for a name, so a target of any valid name can be replaced.
std::string temp_name(const std::string& folder, const std::string& base) {
  static constexpr char kSuffix[] = ".new-XXXXXX";
  long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  const std::size_t room = static_cast<std::size_t>(limit) - 1 - (sizeof kSuffix - 1);
  return folder + "." + base.substr(0, room) + kSuffix;
}

// Copies the whole of `from` into `to`.
int copy_contents(int from, int to) {
  std::vector<char> buf(1 << 20);
  int error = 0;
  long n;
  while ((n = read_some(from, buf.data(), buf.size(), &error)) > 0)
    if (int e = write_all(to, buf.data(), static_cast<std::size_t>(n))) return e;
  return n < 0 ? error : 0;
}

}  // namespace

Replacement Replacement::create(const std::string& target, int* err, Durability durability,
                                bool* metadata_failed) {
  show_console();
  if (metadata_failed) *metadata_failed = false;
  Replacement r;
  r.target_ = real_target(target);
  std::string folder = folder_part(r.target_);
  std::string temp = temp_name(folder, r.target_.substr(folder.size()));
  remove_on_interrupt_install();
  int fd = -1;
  {
    // The interrupts wait from before the file exists until its name is
    // armed for removal, so no moment is left in which one would leave the
    // file behind.
    InterruptsHeld held;
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
      if (err) *err = errno;
      return Replacement();
    }
    stop_point("replacement-created");
    r.on_interrupt_ = RemoveOnInterrupt(temp);
  }
  r.file_ = File(fd);
  r.temp_ = std::move(temp);
  r.durability_ = durability;
  // What cannot be kept is known before a byte is written, so the caller
  // can choose another way while the target is untouched.
  struct stat st;
  if (::stat(r.target_.c_str(), &st) == 0) {
    if (int e = copy_metadata(r.target_, st, fd)) {
      if (err) *err = e;
      if (metadata_failed) *metadata_failed = true;
      return Replacement();
    }
  }
  return r;
}

int Replacement::commit() {
  if (!file_.is_open()) return EBADF;
  int error = 0;
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0) {
    // Once more, for a target changed while the run wrote.
    error = copy_metadata(target_, st, file_.fd());
  } else {
    // The target went away meanwhile: the result becomes an ordinary new file.
    if (::fchmod(file_.fd(), new_file_mode()) != 0) error = errno;
  }
  if (error == 0 && durability_ == Durability::kSync && ::fsync(file_.fd()) != 0) error = errno;
  // A close that fails may have lost data: the target is not touched then.
  if (int close_error = file_.close(); error == 0) error = close_error;
  bool renamed = false;
  if (error == 0) {
    if (::rename(temp_.c_str(), target_.c_str()) == 0) {
      renamed = true;
    } else {
      error = errno;
      // A target mounted over (a file bound into place) cannot be renamed
      // onto, nor one on another file system: it is written directly, as
      // a plain write would, with the complete result in hand.
      if (error == EBUSY || error == EXDEV) error = write_directly();
    }
  }
  if (renamed) temp_.clear();  // the name now leads to the result
  if (!renamed) {
    discard();
    if (error != 0) return error;
  }
  on_interrupt_.forget();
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

int Replacement::write_directly() {
  // An interrupt now would leave the target half-written and take the
  // only complete copy with it: it waits until the copy is done.
  InterruptsHeld held;
  int error = 0;
  File in = File::open_read(temp_, &error);
  if (!in.is_open()) return error;
  File out = File::open_write(target_, &error);
  if (!out.is_open()) return error;
  error = copy_contents(in.fd(), out.fd());
  if (error == 0 && durability_ == Durability::kSync && ::fsync(out.fd()) != 0) error = errno;
  if (int close_error = out.close(); error == 0) error = close_error;
  return error;
}

}  // namespace cli
