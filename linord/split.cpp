#include "linord/split.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "linord/budget.h"
#include "cli/helper_thread.h"

namespace linord {

bool classes_split_third_pass(const PassSettings& settings) {
  return settings.order.keyed() && !settings.delete_same && settings.threads >= 2;
}

// A split needs the classes of every segment (noted only where they may
// split the pass: classes_split_third_pass) and a destination that is a
// regular file written from its start with nothing yet in it, so that the
// place of the upper classes is known. Lines keep their bytes from work
// file to destination, CR LF included, so a class's bytes there are its
// bytes here.
bool plan_split(const SegmentClasses* classes, const std::vector<std::uint64_t>& ends,
                const LineOutput& dest, SplitPlan* plan) {
  if (!classes || !classes->usable() || classes->segments() != ends.size() || ends.empty())
    return false;
  constexpr unsigned kAll = SegmentClasses::kClasses;
  std::array<std::uint64_t, kAll> bytes{};
  std::uint64_t begin = 0, total = 0;
  for (std::size_t s = 0; s < ends.size(); ++s) {
    if (classes->start(s, 0) != begin || classes->start(s, kAll) != ends[s]) return false;
    for (unsigned r = 0; r < kAll; ++r) bytes[r] += classes->start(s, r + 1) - classes->start(s, r);
    total += ends[s] - begin;
    begin = ends[s];
  }
  // The cut that leaves the two halves closest in size.
  unsigned cut = 0;
  std::uint64_t below = 0, best_below = 0, best_gap = total;
  for (unsigned r = 1; r < kAll; ++r) {
    below += bytes[r - 1];
    const std::uint64_t gap =
        below > total - below ? below - (total - below) : total - below - below;
    if (gap < best_gap) {
      best_gap = gap;
      cut = r;
      best_below = below;
    }
  }
  if (best_below == 0 || best_below == total) return false;
  struct stat st;
  const int fd = dest.fd();
  const int flags = ::fcntl(fd, F_GETFL);
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (dest.position() != 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      (flags & O_APPEND) != 0 || at < 0)
    return false;
  if (!try_memory([&] {
        plan->lower.reserve(ends.size());
        plan->upper.reserve(ends.size());
      }))
    return false;
  for (std::size_t s = 0; s < ends.size(); ++s) {
    plan->lower.push_back({classes->start(s, 0), classes->start(s, cut)});
    plan->upper.push_back({classes->start(s, cut), classes->start(s, kAll)});
  }
  plan->lower_bytes = best_below;
  plan->upper_bytes = total - best_below;
  plan->upper_offset = static_cast<std::uint64_t>(at) + best_below;
  return true;
}

namespace {

// The merge itself uses little stack; the rest is for the C library.
constexpr std::size_t kUpperStack = std::size_t{256} << 10;

// The upper merge, on the helper thread or, without one, after the lower.
struct UpperJob {
  SegmentMerge& merge;
  Shared& shared;
  Progress* progress = nullptr;  // set when the caller runs it
  std::uint64_t lines_in_tmp = 0;
  MergeEnd end;

  void operator()() {
    end = merge.merge(progress, lines_in_tmp, shared);
    merge.finish(end, shared);
  }
};

// A failed split leaves the destination as a single merge would: the start
// of the sorted lines, which the lower merge wrote up to the descriptor's
// position, without the upper part beyond a gap.
MergeOutcome cut_short(LineOutput& dest, MergeOutcome result) {
  // The run fails either way; a file that cannot be cut keeps its gap.
  const off_t at = ::lseek(dest.fd(), 0, SEEK_CUR);
  if (at >= 0 && ::ftruncate(dest.fd(), at) != 0) {
  }
  return result;
}

}  // namespace

std::optional<MergeOutcome> split_merge(const PassSettings& settings, RunState& state, int tmp_fd,
                                        const SplitPlan& plan, std::uint64_t lines_in_tmp,
                                        LineOutput& dest) {
  std::optional<LineOutput> upper_out;
  if (!try_memory([&] { upper_out.emplace(dest.fd(), dest.name()); })) return std::nullopt;
  upper_out->place_at(plan.upper_offset);
  SegmentMerge lower(settings, dest), upper(settings, *upper_out);
  const std::uint64_t half = settings.memory_budget / 2;
  if (!lower.allocate(tmp_fd, plan.lower, half) || !upper.allocate(tmp_fd, plan.upper, half))
    return std::nullopt;
  state.progress.show(3, 0, 1, 0, 0);
  Shared shared;
  UpperJob job{upper, shared, nullptr, 0, {}};
  // Declared after everything the upper merge uses: however this function
  // is left, the thread is stopped and joined before they go.
  cli::HelperThread thread(shared.stop, kUpperStack);
  // With one thread the upper merge follows the lower one, as it does when
  // no thread can be had.
  const bool threaded = settings.threads >= 2 && thread.start(job);
  const MergeEnd low = lower.merge(&state.progress, lines_in_tmp, shared);
  if (threaded) {
    thread.join();
  } else if (low.failure == Failure::kNone) {
    // No second thread: the upper classes follow, with the counts so far
    // in the progress line.
    shared.publish(low.taken, low.written, lower.bytes());
    job.progress = &state.progress;
    job.lines_in_tmp = lines_in_tmp;
    job();
  }
  // Where both failed, the lower classes' failure is the one a single
  // merge would have met first.
  if (low.failure != Failure::kNone) return cut_short(dest, lower.result(low));
  if (job.end.failure != Failure::kNone) return cut_short(dest, upper.result(job.end));
  MergeOutcome result;
  // Each merge must have filled exactly its part of the destination.
  if (lower.bytes() != plan.lower_bytes || upper.bytes() != plan.upper_bytes) {
    result.outcome = {Failure::kRead, kTmpName, EIO};
    return cut_short(dest, result);
  }
  dest.count_elsewhere(upper.bytes());
  result.taken = low.taken + job.end.taken;
  result.written = low.written + job.end.written;
  return result;
}

}  // namespace linord
