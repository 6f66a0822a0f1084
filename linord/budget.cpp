#include "linord/budget.h"

#include <algorithm>
#include <fstream>
#include <string>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace linord {
namespace {

// The cgroup (v2, else v1) memory limit of this process, or 0 for none.
std::uint64_t cgroup_memory_limit() {
  std::ifstream groups("/proc/self/cgroup");
  std::string line;
  std::uint64_t limit = 0;
  auto read_limit = [&limit](const std::string& file) {
    std::ifstream in(file);
    unsigned long long value = 0;
    if (in >> value && value > 0 && (limit == 0 || value < limit)) limit = value;
  };
  while (std::getline(groups, line)) {
    if (line.rfind("0::", 0) == 0) {
      read_limit("/sys/fs/cgroup" + line.substr(3) + "/memory.max");
    } else {
      std::size_t c1 = line.find(':'), c2 = line.find(':', c1 + 1);
      if (c1 == std::string::npos || c2 == std::string::npos) continue;
      if (line.substr(c1 + 1, c2 - c1 - 1) == "memory")
        read_limit("/sys/fs/cgroup/memory" + line.substr(c2 + 1) + "/memory.limit_in_bytes");
    }
  }
  return limit;
}

// Bytes of address space the process has mapped already: the program, its
// libraries, its buffers. An address-space limit leaves only the rest.
std::uint64_t address_space_in_use() {
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0;
  long page = ::sysconf(_SC_PAGESIZE);
  if (!(statm >> pages) || page <= 0) return 0;
  return pages * static_cast<std::uint64_t>(page);
}

// The stack grows into the same address space as the groups. The passes
// nest shallowly (the sort at most about 21 calls of a few KiB), so this
// is their deepest use with room to spare for the C library below them.
constexpr std::uint64_t kStackRoom = std::uint64_t{256} << 10;

}  // namespace

std::uint64_t default_memory_budget() {
  // Half of the tightest limit leaves room for the program itself, its
  // buffers and the reserve that growing the line index may need.
  std::uint64_t limit = 0;
  auto consider = [&limit](std::uint64_t v) {
    if (v > 0 && (limit == 0 || v < limit)) limit = v;
  };
  struct rlimit rl;
  if (::getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
    const std::uint64_t used = address_space_in_use() + kStackRoom;
    consider(rl.rlim_cur > used ? rl.rlim_cur - used : 1);
  }
  if (::getrlimit(RLIMIT_DATA, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) consider(rl.rlim_cur);
  consider(cgroup_memory_limit());
  long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0)
    consider(static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page));
  if (limit == 0) limit = std::uint64_t{1} << 30;
  // A segment of the work file stays below 4 GiB, so its end can be
  // recovered from the 32 bits the segment file keeps of it.
  return std::min<std::uint64_t>(limit / 2, std::uint64_t{3} << 30);
}

unsigned usable_cpus() {
  static const unsigned cpus = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1u;
    return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
  }();
  return cpus;
}

}  // namespace linord
