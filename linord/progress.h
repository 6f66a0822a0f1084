// The console side of a LINORD run: the consoles every text goes to, the
// clock, the counts the passes keep, and the progress line all three
// passes show ("\rPass p/n  ppp.pp%  (lines, bytes) ").
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "cli/console.h"

namespace linord {

inline constexpr char kDone[] = "done.\n";

/// Where a run's console text goes: what the run says to `out` (standard
/// output); one space with every progress line, warnings and system error
/// messages to `err` (standard error).
struct Consoles {
  cli::Console& out;
  cli::Console& err;
};

/// Milliseconds since the process started.
using Clock = std::function<std::uint64_t()>;
Clock process_clock();

/// The counts the progress lines show, kept across all groups of a run.
struct Counters {
  std::uint64_t total_lines = 0;  // pieces found by the reading pass
  std::uint64_t taken = 0;        // lines taken out of chunks
  std::uint64_t kept = 0;         // lines placed into runs
  std::uint64_t bytes_kept = 0;   // sum of text length + 2 over kept lines
  std::uint64_t merged = 0;       // records taken by the group merges
  std::uint64_t written = 0;      // lines written by the group merges
  std::uint64_t expected = 0;     // estimate of the records the merges take
};

/// Hundredths of a per cent, as the progress line shows them.
std::uint64_t progress_percent(std::uint64_t done, std::uint64_t total);

/// The progress line and its timer.
class Progress {
 public:
  static constexpr std::uint64_t kInterval = 256;  // ms between redraws

  Progress(const Consoles& console, Clock clock) : console_(console), clock_(std::move(clock)) {}
  void show(int pass, std::uint64_t done, std::uint64_t total, std::uint64_t lines,
            std::uint64_t bytes);
  bool due() const { return clock_() - last_ > kInterval; }
  /// From now on the line counts three passes: the input proved larger
  /// than one group.
  void count_three_passes() { passes_ = '3'; }
  /// "done." after a pass's closing line.
  void done() { console_.out.write(kDone); }

 private:
  Consoles console_;
  Clock clock_;
  std::uint64_t last_ = 0;
  char passes_ = '2';
};

/// What the passes change as they go: the counts and the progress line.
struct RunState {
  Progress progress;
  Counters counters;
};

}  // namespace linord
