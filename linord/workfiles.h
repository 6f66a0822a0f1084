// The two work files of LINORD, which the third pass reads. When the input does not
// fit one group, every group's sorted lines become one segment of
// "LINORD.TMP" and the end of each segment is noted in "LINORD.SEK" as a
// 4-byte little-endian offset; the third pass merges all segments into the
// destination. The work files are made only when a run needs them, so a
// run whose lines fit in memory leaves the folder alone. A lock on
// "LINORD.TMP" keeps a second run in the same folder from touching the
// work files of a run in progress. The work files go away with the run,
// interrupted or not, unless they hold lines that exist nowhere else;
// those are moved to a name of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/file.h"
#include "cli/interrupt.h"
#include "linord/outcome.h"

namespace linord {

inline constexpr char kTmpName[] = "LINORD.TMP";
inline constexpr char kSekName[] = "LINORD.SEK";
inline constexpr char kCantWriteSek[] = "Can't write to LINORD.SEK\n";
inline constexpr char kMallocProblem[] = "Error: Malloc problem.\n";
inline constexpr char kSekReadProblem[] = "LINORD.SEK read problem\n";
inline constexpr char kWorkFilesBusy[] =
    "LINORD.TMP and LINORD.SEK are in use by another LINORD run in this folder.\n";
/// A file that stands where a work file would go, but is no file of a
/// run: the run would follow it, wait on it or hand its lines to it.
inline constexpr char kNotAWorkFile[] =
    "%s is %s, not a work file: remove it or sort in another folder.\n";
/// The source or destination is one of the work files, which a run empties
/// at its start and deletes at its end.
inline constexpr char kIsWorkFile[] =
    "%s is the work file %s of this folder: rename it or sort in another folder.\n";
/// A work file is needed and cannot be made (after its system error).
inline constexpr char kCantMakeWorkFile[] =
    "%s is a work file in the current folder, needed since the lines do not fit in memory.\n";
/// After a failed run from a pipe: the work file held the only copy of the
/// lines read, so it was moved out of the next run's way.
inline constexpr char kLinesKept[] = "The lines read so far are kept, sorted in parts, in %s.\n";

class WorkFiles {
 public:
  /// Why open() failed, or kNone.
  enum class OpenFailure { kNone, kTmpFailed, kBusy, kSekFailed, kTmpRefused, kSekRefused };

  /// `dir` is where the work files live; empty means the current folder.
  explicit WorkFiles(std::string dir) : dir_(std::move(dir)) {}
  WorkFiles(const WorkFiles&) = delete;
  WorkFiles& operator=(const WorkFiles&) = delete;
  /// Deletes the work files this run made, unless keep_lines() moved them.
  ~WorkFiles() { remove(); }

  /// Makes both work files empty and this run's: takes the lock on
  /// "LINORD.TMP", then on "LINORD.SEK", which only the holder of the
  /// first touches, and empties both. A run learns that it made a file only
  /// from an exclusive create, and empties or changes nothing before it
  /// holds the lock. Neither is followed through a symbolic link; a new
  /// one is made with mode 0600, and one that exists is taken only when it
  /// is a regular file of one link that the user owns: anything else is
  /// kTmpRefused or kSekRefused, with refusal() saying what it is. On
  /// kTmpFailed or kSekFailed `*err` holds the errno.
  OpenFailure open(int* err);
  /// True once open() succeeded.
  bool is_open() const { return made_; }
  /// What a refused work file is ("a symbolic link", "a FIFO" ...).
  const char* refusal() const { return refusal_; }
  int tmp_fd() const { return tmp_.fd(); }
  /// Notes where the segment just written ends; 0 or the errno.
  int append_segment_end(std::uint64_t end);
  /// Close the write handles; 0 or the errno of a failed close.
  int close_tmp() { return tmp_.close(); }
  int close_sek() { return sek_.close(); }
  /// A new descriptor for reading the work file `name` from its start: the
  /// file this run holds, whatever the name leads to meanwhile.
  cli::File reopen(std::string_view name, int* err) const;
  /// Moves "LINORD.TMP" to a new name of its own, which no run ever
  /// removes, for a run whose lines exist nowhere else; deletes
  /// "LINORD.SEK". Returns the new name, or "" when the move failed (the
  /// file then stays as "LINORD.TMP").
  std::string keep_lines();
  /// Deletes "LINORD.SEK", then "LINORD.TMP", and gives up the lock.
  void remove();
  std::string path(std::string_view name) const;
  /// The work file's name (kTmpName or kSekName) that `file` denotes, or
  /// nullptr: the same file by any name or link, or, for a name that does
  /// not exist yet, that name in the work files' folder.
  const char* work_file_named(const std::string& file) const;

 private:
  OpenFailure lock_tmp(int* err);
  OpenFailure take_sek(int* err);

  std::string dir_;
  cli::File tmp_, sek_;            // the write handles
  cli::File tmp_held_, sek_held_;  // held to the end: the lock, reading, identity
  bool tmp_created_ = false;       // this run made "LINORD.TMP"
  bool sek_created_ = false;       // this run made "LINORD.SEK"
  bool made_ = false;              // open() emptied both
  const char* refusal_ = "";
  cli::RemoveOnInterrupt tmp_on_interrupt_, sek_on_interrupt_;
};

/// Test-only: when set, called once (and cleared) after open() has opened
/// "LINORD.TMP" and before it locks it, so that a test can let another run
/// act in that very moment.
extern std::function<void()> g_after_tmp_opened;

/// Segment ends as stored (the low 32 bits of each offset) back to full
/// offsets. A segment holds less than 4 GiB, so each end lies less than
/// 2^32 bytes after the one before it.
std::vector<std::uint64_t> unwrap_segment_ends(const std::vector<std::uint32_t>& stored);

/// Reads the segment ends of "LINORD.SEK" back as full offsets.
Outcome read_segment_ends(const WorkFiles& work, std::vector<std::uint64_t>* ends);

}  // namespace linord
