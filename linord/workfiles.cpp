#include "linord/workfiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "linord/budget.h"

namespace linord {

std::string WorkFiles::path(std::string_view name) const {
  if (dir_.empty()) return std::string(name);
  return dir_ + "/" + std::string(name);
}

WorkFiles::OpenResult WorkFiles::lock(int* err) {
  const std::string tmp_path = path(kTmpName);
  // The file is emptied only once the lock is ours: truncating first would
  // wipe the segments of a run in progress. A run that ends deletes the
  // file it locked, so after locking the name must still lead to it.
  for (int attempt = 0;; ++attempt) {
    created_ = ::access(tmp_path.c_str(), F_OK) != 0;
    cli::File tmp = cli::File::open_write_keep(tmp_path, err);
    if (!tmp.is_open()) return OpenResult::kTmpFailed;
    if (::flock(tmp.fd(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return OpenResult::kBusy;
    struct stat by_fd, by_name;
    bool current = ::fstat(tmp.fd(), &by_fd) == 0 && ::stat(tmp_path.c_str(), &by_name) == 0 &&
                   by_fd.st_dev == by_name.st_dev && by_fd.st_ino == by_name.st_ino;
    if (!current && attempt < 8) continue;
    lock_ = cli::File(::dup(tmp.fd()));
    tmp_ = std::move(tmp);
    return OpenResult::kOk;
  }
}

WorkFiles::OpenResult WorkFiles::create(int* err) {
  if (::ftruncate(tmp_.fd(), 0) != 0) {
    *err = errno;
    return OpenResult::kTmpFailed;
  }
  made_ = true;
  sek_ = cli::File::open_write(path(kSekName), err);
  return sek_.is_open() ? OpenResult::kOk : OpenResult::kSekFailed;
}

int WorkFiles::append_segment_end(std::uint64_t end) {
  const auto v = static_cast<std::uint32_t>(end);
  const char record[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                          static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  return cli::write_all(sek_.fd(), record, sizeof record);
}

void WorkFiles::remove() {
  if (!lock_.is_open()) return;  // never locked, or already gone
  tmp_.close();
  sek_.close();
  if (!keep_) {
    if (made_) ::unlink(path(kSekName).c_str());
    if (made_ || created_) ::unlink(path(kTmpName).c_str());
  }
  lock_.close();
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

Outcome read_segment_ends(const WorkFiles& work, std::vector<std::uint64_t>* ends) {
  int err = 0;
  cli::File sek = cli::File::open_read(work.path(kSekName), &err);
  if (!sek.is_open()) return {Failure::kOpen, kSekName, err};
  std::int64_t size = cli::file_size(sek.fd(), &err);
  std::vector<std::uint32_t> stored;
  if (!try_memory([&] {
        stored.resize(size > 0 ? static_cast<std::size_t>(size) / 4 : 0);
        ends->reserve(stored.size());
      }))
    return {Failure::kMemory, {}, 0};
  std::size_t bytes = stored.size() * 4;
  long got = bytes ? cli::read_full(sek.fd(), reinterpret_cast<char*>(stored.data()), bytes, &err) : 0;
  if (size < 0 || got != static_cast<long>(bytes)) return {Failure::kSekRead, {}, err};
  for (std::uint32_t& v : stored) {  // stored little-endian, whatever the machine
    const auto* b = reinterpret_cast<const unsigned char*>(&v);
    v = b[0] | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
  }
  *ends = unwrap_segment_ends(stored);
  return {};
}

}  // namespace linord
