#include "linord/linord.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

#include "cli/file.h"
#include "linord/order.h"
#include "linord/workfiles.h"

namespace linord {
namespace {

// On Linux a path begins with "/" too: an argument that holds a second
// "/" is a file name (a file in the root folder is written "/./x").
bool is_switch(const std::string& arg) {
  return !arg.empty() && arg[0] == '/' && arg.find('/', 1) == std::string::npos;
}

// The text after "/+" as a decimal number: leading white space, a sign,
// digits up to the first non-digit; no digits give 0. Saturates rather
// than wrapping on absurd lengths.
int parse_column(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min<long long>(value * 10 + (text[i] - '0'), INT_MAX);
  // A column before the first character has no meaning: such a switch
  // sorts by the whole line, as no switch would.
  return negative ? 0 : static_cast<int>(value);
}

}  // namespace

ParseResult parse_args(const std::vector<std::string>& args) {
  ParseResult r;
  if (args.empty()) {
    r.kind = ParseResult::Kind::kUsage;
    return r;
  }
  Settings& s = r.settings;
  int files = 0;
  for (const std::string& arg : args) {
    if (!is_switch(arg)) {
      if (files == 0) s.source = arg;
      else if (files == 1) s.destination = arg;
      else {
        r.kind = ParseResult::Kind::kTooManyFiles;
        r.extra_file = arg;
        return r;
      }
      ++files;
      continue;
    }
    if (arg.size() < 2) continue;
    switch (arg[1]) {
      case 'D': case 'd': s.delete_same = true; break;
      case 'R': case 'r': s.direction = -1; break;
      case 'I': case 'i': s.ignore_case = true; break;
      case 'K': case 'k': s.kamenicky = true; break;
      case '+': s.column = parse_column(arg.substr(2)); break;
      default: break;  // unknown switches are ignored
    }
  }
  if (files == 0) {
    r.kind = ParseResult::Kind::kNoFileName;
    return r;
  }
  if (files == 1) s.destination = s.source + ".srt";
  return r;
}

std::string format_summary(const Settings& s) {
  auto yes_no = [](bool on) { return on ? "YES" : "NO "; };
  std::string text(sizeof kSummary + s.source.size() + s.destination.size() + 64, '\0');
  int n = std::snprintf(text.data(), text.size(), kSummary, s.source.c_str(),
                        s.destination.c_str(), s.column, yes_no(s.ignore_case),
                        yes_no(s.delete_same), yes_no(s.direction < 0), yes_no(s.kamenicky));
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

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

}  // namespace

std::uint64_t default_memory_budget() {
  // Half of the tightest limit leaves room for the program itself, its
  // buffers and the reserve that growing the line index may need.
  std::uint64_t limit = 0;
  auto consider = [&limit](std::uint64_t v) {
    if (v > 0 && (limit == 0 || v < limit)) limit = v;
  };
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit rl;
    if (::getrlimit(resource, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) consider(rl.rlim_cur);
  }
  consider(cgroup_memory_limit());
  long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) consider(static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page));
  if (limit == 0) limit = std::uint64_t{1} << 30;
  // A segment of the work file stays below 4 GiB, so its end can be
  // recovered from the 32 bits the segment file keeps of it.
  return std::min<std::uint64_t>(limit / 2, std::uint64_t{3} << 30);
}

namespace {

class Run {
 public:
  Run(const Settings& s, const RunEnv& env)
      : s_(s), env_(env), console_(*env.console),
        order_(s.column, s.ignore_case, s.kamenicky, s.direction), work_(env.work_dir),
        progress_(console_, env.clock ? env.clock : process_clock()) {}
  int execute();

 private:
  bool open_files();
  int sort_and_write(std::int64_t source_size, std::uint64_t lines);
  int finish(LineOutput& dest, int status);

  const Settings& s_;
  const RunEnv& env_;
  ConsoleSink& console_;
  Order order_;
  WorkFiles work_;
  Progress progress_;
  Counters counters_;
  cli::File source_, dest_;
  bool same_file_ = false;
};

bool Run::open_files() {
  int err = 0;
  source_ = cli::File::open_read(s_.source, &err);
  if (!source_.is_open()) {
    console_.system_error(s_.source, err);
    return false;
  }
  // The work files are claimed before the destination is touched, so a run
  // that finds them busy leaves alone the output of the run that has them
  // (often the same destination, when a command is started twice).
  int work_err = 0;
  WorkFiles::OpenResult work = work_.lock(&work_err);
  if (work == WorkFiles::OpenResult::kBusy) {
    console_.text(kWorkFilesBusy);
    return false;
  }
  // When the destination is the source it keeps its bytes until the first
  // sorted line goes out; by then the whole source has been read.
  same_file_ = cli::same_file(s_.source, s_.destination);
  dest_ = same_file_ ? cli::File::open_write_keep(s_.destination, &err)
                     : cli::File::open_write(s_.destination, &err);
  if (!dest_.is_open()) {
    work_.abandon();
    console_.system_error(s_.destination, err);
    return false;
  }
  if (work == WorkFiles::OpenResult::kOk) work = work_.create(&work_err);
  switch (work) {
    case WorkFiles::OpenResult::kOk: return true;
    case WorkFiles::OpenResult::kTmpFailed: console_.system_error(kTmpName, work_err); return false;
    case WorkFiles::OpenResult::kSekFailed: console_.system_error(kSekName, work_err); return false;
    case WorkFiles::OpenResult::kBusy: break;
  }
  return false;
}

int Run::execute() {
  if (!open_files()) return 1;
  int err = 0;
  std::int64_t size = cli::file_size(source_.fd(), &err);
  if (size < 0) {
    console_.system_error(s_.source, err);
    return 1;
  }
  console_.text(kReading);
  LineSource reading(source_.fd());
  std::uint64_t lines = 0;
  std::string_view piece;
  while (reading.next(&piece)) ++lines;
  if (reading.error() != 0) {
    console_.text("\n");
    console_.system_error(s_.source, reading.error());
    return 1;
  }
  if (reading.saw_long_line()) console_.text(kLongLines);
  console_.printf(kSizeLine, static_cast<unsigned long long>(lines),
                  static_cast<long long>(reading.raw_position()));
  if (size <= kTooShortSize) {
    console_.text(kTooShort);
    return 0;
  }
  if (::lseek(source_.fd(), 0, SEEK_SET) != 0) {
    console_.system_error(s_.source, errno);
    return 1;
  }
  return sort_and_write(size, lines);
}

int Run::sort_and_write(std::int64_t source_size, std::uint64_t lines) {
  counters_.total_lines = lines;
  PassContext ctx{order_,   s_.delete_same, env_.memory_budget, env_.chunk_mark, console_,
                  progress_, counters_,     s_.source,          static_cast<std::uint64_t>(source_size)};
  if (ctx.memory_budget == kAutoBudget) ctx.memory_budget = default_memory_budget();
  LineOutput dest(dest_.fd(), s_.destination, same_file_);
  LineOutput tmp(work_.tmp_fd(), kTmpName, false);
  {
    LineSource source(source_.fd());
    auto segment_end = [this](std::uint64_t end) {
      if (work_.append_segment_end(end)) return true;
      console_.text(kCantWriteSek);
      return false;
    };
    if (run_groups(ctx, source, dest, tmp, segment_end) != GroupsResult::kDone) return 1;
  }
  source_.close();
  if (!tmp.finish()) {
    console_.printf(kCantWrite, kTmpName);
    return 1;
  }
  if (int e = work_.close_tmp()) console_.system_error(kTmpName, e);
  if (int e = work_.close_sek()) console_.system_error(kSekName, e);
  if (progress_.multi && !merge_segments(ctx, work_, dest)) return 1;
  return finish(dest, 0);
}

int Run::finish(LineOutput& dest, int status) {
  if (!dest.finish()) {
    console_.printf(kCantWrite, s_.destination.c_str());
    return 1;
  }
  // A failed close may mean lost data, so the run does not end with 0.
  if (int e = dest_.close()) {
    console_.system_error(s_.destination, e);
    status = 1;
  }
  work_.remove();
  return status;
}

}  // namespace

int run(const Settings& settings, const RunEnv& env) {
  Run r(settings, env);
  return r.execute();
}

}  // namespace linord
