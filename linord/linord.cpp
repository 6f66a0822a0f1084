#include "linord/linord.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cctype>
#include <cerrno>
#include <climits>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/destination.h"
#include "cli/file.h"
#include "cli/input.h"
#include "cli/replacement.h"
#include "cli/syserr.h"
#include "linord/order.h"
#include "linord/split.h"
#include "linord/third_pass.h"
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
    r.kind = ParseResult::Kind::kShowUsage;
    return r;
  }
  Settings& s = r.settings;
  int files = 0;
  for (const std::string& arg : args) {
    if (!is_switch(arg)) {
      if (files == 0)
        s.source = arg;
      else if (files == 1)
        s.destination = arg;
      else {
        r.kind = ParseResult::Kind::kExtraFile;
        r.extra_file = arg;
        return r;
      }
      ++files;
      continue;
    }
    if (arg.size() < 2) continue;
    switch (arg[1]) {
      case 'D':
      case 'd': s.delete_same = true; break;
      case 'R':
      case 'r': s.reverse = true; break;
      case 'I':
      case 'i': s.ignore_case = true; break;
      case 'K':
      case 'k': s.kamenicky = true; break;
      case '+': s.column = parse_column(arg.substr(2)); break;
      default: break;  // unknown switches are ignored
    }
  }
  if (files == 0) {
    r.kind = ParseResult::Kind::kNoFile;
    return r;
  }
  if (files == 1) {
    s.destination = s.source + ".srt";
    s.destination_derived = true;
  }
  return r;
}

std::string format_summary(const Settings& s) {
  auto yes_no = [](bool on) { return on ? "YES" : "NO "; };
  std::string text(sizeof kSummary + s.source.size() + s.destination.size() + 64, '\0');
  int n = std::snprintf(text.data(), text.size(), kSummary, s.source.c_str(), s.destination.c_str(),
                        s.column, yes_no(s.ignore_case), yes_no(s.delete_same), yes_no(s.reverse),
                        yes_no(s.kamenicky));
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

namespace {

class Run {
 public:
  Run(const Settings& s, const RunEnv& env)
      : s_(s),
        env_(env),
        console_(*env.console),
        order_(s.column, s.ignore_case, s.kamenicky, s.reverse),
        work_(env.work_dir),
        state_{Progress(console_, env.clock ? env.clock : process_clock()), Counters{}} {}
  Outcome execute();

 private:
  Outcome open_files();
  LineOutput* spill(Outcome* failure);
  Outcome read_source(std::uint64_t* lines, std::uint64_t* size);
  Outcome refuse_dropping_in_place(const LineSource& reading);
  void report_dropped_bytes();
  Outcome explain(Outcome o);
  Outcome sort_and_write(std::uint64_t size, std::uint64_t lines);
  Outcome write_through_work_files(const PassSettings& settings, LineOutput& dest,
                                   const SegmentClasses* classes);
  Outcome complete_destination(LineOutput& dest);

  const Settings& s_;
  const RunEnv& env_;
  const Consoles& console_;
  Order order_;
  WorkFiles work_;                 // made only when the lines do not fit in memory
  std::optional<LineOutput> tmp_;  // the segments, once the work files are made
  SegmentClasses classes_;         // where each class lies in the work file
  RunState state_;
  cli::Input source_;
  bool stream_source_ = false;  // a pipe or the like, read once into a spool
  bool spilled_ = false;        // the groups went through the work files
  // Bytes after the byte 1A that ended the source, when any of them is
  // more than a further 1A (a run of 1A bytes is the old end-of-file mark).
  std::uint64_t dropped_after_end_ = 0;
  std::uint64_t dropped_after_zero_ = 0;  // zero bytes and the rest of their pieces
  // When the destination is the source, the sorted lines go to a new file
  // that takes the source's place only once it is complete, so a full disk
  // or a kill never costs a line of the source.
  cli::Destination dest_;
};

Outcome Run::open_files() {
  // A run that needs its work files empties them, and deletes them at the
  // end: neither may be the source or the destination, by any name.
  for (const std::string* name : {&s_.source, &s_.destination})
    if (const char* work = work_.work_file_named(*name))
      return {Failure::kIsWorkFile, *name, 0, work};
  // Opening a FIFO waits for a writer; one that is also the destination
  // could never be written back, so it is refused before anything waits.
  if (cli::same_fifo(s_.source, s_.destination)) return {Failure::kSameFifo, s_.source, 0};
  // "/dev/stdin.srt" would be a file in /dev: a stream's sorted lines go
  // only where the user names.
  if (s_.destination_derived && cli::names_a_stream(s_.source))
    return {Failure::kNoDstName, s_.source, 0};
  int err = 0;
  source_ = cli::open_input(s_.source, &err);
  if (!source_.file.is_open()) return {Failure::kOpen, s_.source, err};
  // The result goes to a new file that takes the destination's place only
  // once complete, so a failed or stopped run leaves it as it was; onto
  // the source itself, that new file is synced first.
  dest_ = cli::Destination::open(s_.destination, &s_.source, &err);
  if (!dest_.is_open()) return {Failure::kOpen, s_.destination, err};
  return {};
}

// Makes the work files once the lines turn out not to fit in memory. The
// messages follow a progress line, which they end first.
LineOutput* Run::spill(Outcome* failure) {
  int err = 0;
  switch (work_.open(&err)) {
    case WorkFiles::OpenFailure::kNone: tmp_.emplace(work_.tmp_fd(), kTmpName); return &*tmp_;
    case WorkFiles::OpenFailure::kTmpFailed:
      *failure = {Failure::kMakeWorkFile, kTmpName, err};
      break;
    case WorkFiles::OpenFailure::kSekFailed:
      *failure = {Failure::kMakeWorkFile, kSekName, err};
      break;
    case WorkFiles::OpenFailure::kTmpRefused:
      *failure = {Failure::kNotAWorkFile, work_.path(kTmpName), 0, work_.refusal()};
      break;
    case WorkFiles::OpenFailure::kSekRefused:
      *failure = {Failure::kNotAWorkFile, work_.path(kSekName), 0, work_.refusal()};
      break;
    case WorkFiles::OpenFailure::kBusy: *failure = {Failure::kBusy, {}, 0}; break;
  }
  return nullptr;
}

// The reading pass: counts the pieces and measures the source. A stream is
// first read up to its end, or its byte 1A, so its bytes can be read again
// by the passes.
Outcome Run::read_source(std::uint64_t* lines, std::uint64_t* size) {
  console_.out.write(kReading);
  stream_source_ = source_.stream;
  if (cli::SpoolFailure f = cli::spool(source_, cli::SpoolEnd::kAtEndOfText); f.error != 0) {
    Outcome o{Failure::kRead, s_.source, f.error};
    if (!f.while_reading) o.error_name = cli::temporary_folder();
    return o;
  }
  *size = source_.size;
  LineSource reading(source_.file.fd());
  *lines = reading.count_pieces();
  if (reading.error() != 0) return {Failure::kRead, s_.source, reading.error()};
  if (reading.saw_long_line()) console_.out.write(kLongLines);
  console_.out.printf(kSizeLine, static_cast<unsigned long long>(*lines),
                      static_cast<long long>(reading.raw_position()));
  if (reading.hit_end_of_text() && !stream_source_) {
    // What lies after the byte 1A is never read as lines. A stream stopped
    // there; a file is looked at once more, to tell the old end-of-file
    // mark (nothing but 1A bytes) from bytes that the run would drop.
    int err = 0;
    switch (scan_after_end_of_text(source_.file.fd(), reading.raw_position(), &err)) {
      case AfterEnd::kOnlyMarks: break;
      case AfterEnd::kBytes: dropped_after_end_ = *size - reading.raw_position() - 1; break;
      case AfterEnd::kFailed: return {Failure::kRead, s_.source, err};
    }
  }
  return refuse_dropping_in_place(reading);
}

// Sorted onto itself, the source would lose for good every byte that text
// mode does not read: so such a source is not replaced.
Outcome Run::refuse_dropping_in_place(const LineSource& reading) {
  if (!dest_.replaces_source() || (dropped_after_end_ == 0 && !reading.saw_zero())) return {};
  return {Failure::kWouldDrop, s_.source, 0};
}

// With a separate destination the source keeps what the run dropped; the
// user hears how much that was.
void Run::report_dropped_bytes() {
  const std::uint64_t dropped = dropped_after_end_ + dropped_after_zero_;
  if (dropped != 0)
    console_.err.printf(kDroppedBytes, static_cast<unsigned long long>(dropped), s_.source.c_str());
}

Outcome Run::execute() {
  if (Outcome o = open_files(); o.failed()) return explain(o);
  std::uint64_t lines = 0, size = 0;
  if (Outcome o = read_source(&lines, &size); o.failed()) return explain(o);
  if (size <= static_cast<std::uint64_t>(kTooShortSize)) {
    console_.out.write(kTooShort);
    // A separate destination is left empty, as a run that sorts nothing
    // leaves it; a source sorted onto itself stays as it is.
    if (!dest_.replaces_source())
      if (int e = dest_.commit()) return explain({Failure::kClose, s_.destination, e});
    return {};
  }
  if (::lseek(source_.file.fd(), 0, SEEK_SET) != 0)
    return explain({Failure::kRead, s_.source, errno});
  return explain(sort_and_write(size, lines));
}

// What the user needs to hear beside a failure: that a source sorted onto
// itself is unchanged, and where lines that exist nowhere else went.
Outcome Run::explain(Outcome o) {
  if (!o.failed()) return o;
  if (dest_.replaces_source() && o.failure != Failure::kWouldDrop) {
    o.unchanged = s_.source;
    // The new file was being made in the source's folder: that folder is
    // what was full or closed to writing, not the intact source.
    if (o.name == s_.destination && o.error_name.empty() && !dest_.failed_at_target())
      o.error_name = cli::Replacement::folder_of(s_.destination);
  }
  // The work file is the only copy of the lines of a stream, which cannot
  // be read again: it moves out of the way of the next run.
  if (spilled_ && stream_source_) o.kept = work_.keep_lines();
  return o;
}

Outcome Run::sort_and_write(std::uint64_t size, std::uint64_t lines) {
  state_.counters.total_lines = lines;
  PassSettings settings{order_, s_.delete_same, env_.memory_budget, env_.chunk_mark,
                        size,   s_.source,      env_.threads};
  if (settings.memory_budget == kAutoBudget) settings.memory_budget = default_memory_budget();
  settings.give_back_work_file = !stream_source_;
  LineOutput dest(dest_.fd(), s_.destination);
  GroupsOutcome groups;
  // Where the classes of lines lie in the work file lets the third pass
  // merge on two CPUs.
  SegmentClasses* classes = classes_split_third_pass(settings) ? &classes_ : nullptr;
  {
    LineSource source(source_.file.fd());
    groups = run_groups(
        settings, state_, source, dest, [this](Outcome* failure) { return spill(failure); },
        [this](std::uint64_t end) { return work_.append_segment_end(end); }, classes);
    dropped_after_zero_ = source.dropped_after_zero();
  }
  spilled_ = groups.spilled;
  if (groups.outcome.failed()) return groups.outcome;
  source_.file.close();
  if (groups.spilled) return write_through_work_files(settings, dest, classes);
  if (Outcome o = complete_destination(dest); o.failed()) return o;
  const Counters& c = state_.counters;
  state_.progress.show(2, c.merged, c.expected, c.written, dest.position());
  state_.progress.done();
  report_dropped_bytes();
  return {};
}

Outcome Run::write_through_work_files(const PassSettings& settings, LineOutput& dest,
                                      const SegmentClasses* classes) {
  LineOutput& tmp = *tmp_;
  if (!tmp.flush()) return {Failure::kWrite, kTmpName, tmp.error()};
  if (int e = work_.close_tmp()) return {Failure::kClose, kTmpName, e};
  if (int e = work_.close_sek()) return {Failure::kClose, kSekName, e};
  const Counters& c = state_.counters;
  state_.progress.show(2, c.merged, c.expected, c.written, tmp.position());
  state_.progress.done();
  MergeOutcome merged = merge_segments(settings, state_, work_, dest, classes);
  if (merged.outcome.failed()) return merged.outcome;
  if (Outcome o = complete_destination(dest); o.failed()) return o;
  state_.progress.show(3, merged.taken, c.written, merged.written, dest.position());
  state_.progress.done();
  report_dropped_bytes();
  return {};
}

// The destination is complete only once its bytes are on their way to the
// disk and the file is closed, or put in the source's place.
Outcome Run::complete_destination(LineOutput& dest) {
  if (!dest.flush()) return {Failure::kWrite, s_.destination, dest.error()};
  if (int e = dest_.commit()) return {Failure::kClose, s_.destination, e};
  return {};
}

}  // namespace

Outcome run(const Settings& settings, const RunEnv& env) {
  try {
    Run r(settings, env);
    return r.execute();
  } catch (const std::bad_alloc&) {
    // Whatever memory the sorting itself cannot have only makes groups
    // smaller; this is memory the run cannot go on without.
    return {Failure::kMemory, {}, 0};
  }
}

namespace {

void report_failure(const Outcome& o, const Consoles& console) {
  const std::string& error_name = o.error_name.empty() ? o.name : o.error_name;
  switch (o.failure) {
    case Failure::kNone: return;
    case Failure::kOpen:
    case Failure::kClose: cli::print_system_error(console.err, error_name, o.error); return;
    case Failure::kRead:
      console.out.write("\n");
      cli::print_system_error(console.err, error_name, o.error);
      return;
    case Failure::kWrite:
      console.out.printf(kCantWrite, o.name.c_str());
      cli::print_system_error(console.err, error_name, o.error);
      return;
    case Failure::kSekWrite:
      console.out.write(kCantWriteSek);
      cli::print_system_error(console.err, kSekName, o.error);
      return;
    case Failure::kSekRead: console.out.write(kSekReadProblem); return;
    case Failure::kMemory: console.out.write(kMallocProblem); return;
    case Failure::kBusy:
      console.out.write("\n");
      console.out.write(kWorkFilesBusy);
      return;
    case Failure::kMakeWorkFile:
      console.out.write("\n");
      cli::print_system_error(console.err, o.name, o.error);
      console.out.printf(kCantMakeWorkFile, o.name.c_str());
      return;
    case Failure::kSameFifo: console.out.printf(kSameFifo, o.name.c_str()); return;
    case Failure::kNoDstName: console.out.printf(kNameDestination, o.name.c_str()); return;
    case Failure::kIsWorkFile: console.out.printf(kIsWorkFile, o.name.c_str(), o.detail); return;
    case Failure::kNotAWorkFile:
      console.out.write("\n");
      console.out.printf(kNotAWorkFile, o.name.c_str(), o.detail);
      return;
    case Failure::kWouldDrop: console.out.printf(kWouldDrop, o.name.c_str()); return;
  }
}

}  // namespace

void report(const Outcome& o, const Consoles& console) {
  report_failure(o, console);
  if (!o.unchanged.empty()) console.out.printf(kSourceUnchanged, o.unchanged.c_str());
  if (!o.kept.empty()) console.out.printf(kLinesKept, o.kept.c_str());
}

}  // namespace linord
