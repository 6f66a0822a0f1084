// The in-memory passes of LINORD: reading the source as pieces of at most
// 250 bytes, building groups of sorted chunks within a memory budget, and
// merging each group into the output (the destination, or the work file
// once the input proves larger than one group). Also the progress line
// that every pass shows, and the console the run prints through.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cli/stream.h"
#include "linord/order.h"

namespace linord {

inline constexpr std::size_t kMaxPiece = 250;
/// A chunk takes lines while its records (text + 4 bytes each) end at or
/// below this offset.
inline constexpr std::size_t kChunkMark = 64512;
/// A group holds at most this many runs (chunks).
inline constexpr std::size_t kMaxRunsPerGroup = 131071;

inline constexpr char kDone[] = "done.\n";
inline constexpr char kCantWrite[] = "\nCan't write to %s\n";

/// Where a run's console text goes: standard output for text, one space on
/// standard error with every progress line, and system error messages.
class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  virtual void text(std::string_view s) = 0;
  virtual void progress_mark() = 0;
  virtual void system_error(std::string_view name, int error) = 0;
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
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

/// The progress line "\rPass p/n  ppp.pp%  (lines, bytes) " and its timer.
class Progress {
 public:
  static constexpr std::uint64_t kInterval = 256;  // ms between redraws

  Progress(ConsoleSink& console, Clock clock) : console_(console), clock_(std::move(clock)) {}
  void show(int pass, std::uint64_t done, std::uint64_t total, std::uint64_t lines,
            std::uint64_t bytes);
  bool due() const { return clock_() - last_ > kInterval; }
  /// Set once the input proves larger than one group: passes show "/3".
  bool multi = false;

 private:
  ConsoleSink& console_;
  Clock clock_;
  std::uint64_t last_ = 0;
};

/// Hundredths of a per cent, as the progress line shows them.
std::uint64_t progress_percent(std::uint64_t done, std::uint64_t total);

/// The source read as text, one piece at a time: a line longer than 250
/// bytes gives several pieces, and a zero byte ends a piece's text.
class LineSource {
 public:
  explicit LineSource(int fd, std::size_t block = cli::kDefaultBlock)
      : reader_(fd, cli::Mode::kText, block) {}
  /// The next piece, valid until the next call; false when none is left
  /// or a read failed (see error()).
  bool next(std::string_view* piece);
  /// True once a read has met the end of the input.
  bool exhausted() const { return met_end_; }
  bool saw_long_line() const { return long_line_; }
  int error() const { return reader_.error(); }
  /// Bytes of the file consumed so far, CR LF counting as two.
  std::uint64_t raw_position() const { return reader_.raw_consumed(); }

 private:
  cli::Reader reader_;
  std::array<char, kMaxPiece> piece_{};
  bool met_end_ = false;
  bool long_line_ = false;
};

/// A text output receiving lines with CR LF. When the output is also the
/// source it is emptied only when its first line is about to go out, after
/// the source has been read in full.
class LineOutput {
 public:
  LineOutput(int fd, std::string name, bool truncate_first)
      : writer_(fd, cli::Mode::kBinary), fd_(fd), name_(std::move(name)),
        truncate_pending_(truncate_first) {}
  bool write_line(std::string_view text) {
    if (truncate_pending_ && !truncate_now()) return false;
    position_ += text.size() + 2;
    return writer_.write(text) && writer_.write("\r\n");
  }
  /// Flushes; also empties a pending same-file output that got no line.
  bool finish();
  std::uint64_t position() const { return position_; }
  const std::string& name() const { return name_; }

 private:
  bool truncate_now();
  cli::Writer writer_;
  int fd_;
  std::string name_;
  bool truncate_pending_;
  std::uint64_t position_ = 0;
};

/// What the passes need from the run: settings, tools and budget.
struct PassContext {
  const Order& order;
  bool delete_same;
  std::uint64_t memory_budget;     // bytes a group may hold
  std::size_t chunk_mark = kChunkMark;
  ConsoleSink& console;
  Progress& progress;
  Counters& counters;
  std::string source_name;
  std::uint64_t source_size = 0;  // for sizing the first reservation
};

/// Receives each group's end position once the run works through files.
using SegmentSink = std::function<bool(std::uint64_t end)>;

/// How run_groups ended.
enum class GroupsResult { kDone, kFailed };

/// Passes 1 and 2 over the whole source. `dest` receives a single group;
/// `tmp` every group once the first one ends before the end of the input,
/// with `segment_end` told each group's end. Prints its own failures.
GroupsResult run_groups(const PassContext& ctx, LineSource& source, LineOutput& dest,
                        LineOutput& tmp, const SegmentSink& segment_end);

}  // namespace linord
