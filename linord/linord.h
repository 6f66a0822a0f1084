// LINORD: sorts the lines of a text file of any size into a second text
// file. This module holds the command line, the settings it gives, the
// messages of the tool and the run that ties the passes together: open the
// files, measure the source, sort in memory, and go through the work files
// when the input does not fit one group.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "linord/outcome.h"
#include "linord/lines.h"
#include "linord/budget.h"
#include "linord/groups.h"
#include "linord/progress.h"

namespace linord {

inline constexpr char kTitle[] = "\nTrevik soft: Sorting lines of file 1.03  (universal sort)\n";
inline constexpr char kUsage[] =
    "\nUsage: LINORD srcfile [dstfile] [/D] [/R] [/I] [/K] [/+N]\n"
    "  srcfile = source unsorted file\n"
    "  dstfile = destination sorted file\n"
    "Switches (not case sensitive):\n"
    "  /D .... delete same lines\n"
    "  /R .... reverse order\n"
    "  /I .... ignore case\n"
    "  /K .... order via code page \"kamenicky\"\n"
    "  /+N ... sorting by N-th character in line\n"
    "Srcfile and dstfile may be the same file.\n"
    "If dstfile is not specified, sorted output will be\n"
    "written into the same file name with extension 'srt'.\n"
    "Lines in source file cannot be longer than 250 characters.\n";
inline constexpr char kTooManyFiles[] = "Too many files specified: %s\n";
inline constexpr char kNoFileName[] = "File name not presents.\n";
inline constexpr char kSummary[] =
    " Input: %s  Output: %s  Sort column: %d\n"
    "  Ignore case: %s    Delete same lines: %s\n"
    "Reverse order: %s  Code page kamenicky: %s\n";
inline constexpr char kReading[] = "Reading source file... ";
inline constexpr char kLongLines[] = "\rWarning: Lines longer than 250 chars will be splitted.\n";
inline constexpr char kSizeLine[] = "\rSource file size:  (%llu lines, %lld bytes)\n";
inline constexpr char kTooShort[] = "Input file is too short for sorting.\n";
inline constexpr char kCantWrite[] = "\nCan't write to %s\n";
/// A FIFO hands its bytes out once: sorted onto itself, nothing would be
/// left to write back.
inline constexpr char kSameFifo[] = "Can't sort a pipe onto itself: %s\n";
/// A stream has no name to derive the destination's from.
inline constexpr char kNameDestination[] =
    "%s is not a regular file: give a dstfile to sort it into.\n";
/// Sorted onto itself, the source would lose what text mode never reads.
inline constexpr char kWouldDrop[] =
    "%s holds bytes that sorting drops (after its end byte 1A, or after a zero byte in a line),\n"
    "so it is not sorted onto itself. Sort it into another file to keep it whole.\n";
/// After a failed run onto the source: the sorted lines went to a new file,
/// which is gone, so the user's only copy is as it was.
inline constexpr char kSourceUnchanged[] = "The source %s is unchanged.\n";
/// On standard error after a run into another file that dropped bytes.
inline constexpr char kDroppedBytes[] =
    "Warning: %llu bytes of %s were not sorted (after its end byte 1A, or after a zero byte in a "
    "line).\n";

/// A source of this many bytes or fewer is not sorted.
inline constexpr std::int64_t kTooShortSize = 3;

struct Settings {
  std::string source;
  std::string destination;  // given, or the source name + ".srt"
  int column = 0;           // the sort column N; never below 0
  bool ignore_case = false;
  bool kamenicky = false;
  bool delete_same = false;
  bool reverse = false;  // /R
  bool destination_derived = false;
};

struct ParseResult {
  enum class Kind { kOk, kShowUsage, kExtraFile, kNoFile };
  Kind kind = Kind::kOk;
  Settings settings;
  std::string extra_file;  // the third file name, for kExtraFile
};

/// Reads the arguments (without the program name).
ParseResult parse_args(const std::vector<std::string>& args);

/// The settings summary, as printed before any file is opened.
std::string format_summary(const Settings& s);

/// Pass 0 means: follow the process's memory limits.
inline constexpr std::uint64_t kAutoBudget = 0;

/// What a run needs beyond its settings; the defaults serve the tool, the
/// parameters let tests force small groups and steady progress output.
struct RunEnv {
  const Consoles* console = nullptr;
  Clock clock;                                // empty: the process clock
  std::uint64_t memory_budget = kAutoBudget;  // bytes a group may hold
  std::size_t chunk_mark = kChunkMark;
  unsigned threads = usable_cpus();  // 1 keeps sorting and the third pass on one thread
  std::string work_dir;              // where the work files go; empty: the current folder
};

/// Everything after the settings summary: the progress lines go to
/// `env.console`; a failure comes back for report().
Outcome run(const Settings& settings, const RunEnv& env);

/// The message of a failed run (nothing for one that did not fail) and
/// the notes on what the run left as it was.
void report(const Outcome& outcome, const Consoles& console);

}  // namespace linord
