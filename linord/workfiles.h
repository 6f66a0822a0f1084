// The two work files of LINORD, which the third pass reads. When the input does not
// fit one group, every group's sorted lines become one segment of
// "LINORD.TMP" and the end of each segment is noted in "LINORD.SEK" as a
// 4-byte little-endian offset; the third pass merges all segments into the
// destination. A lock on "LINORD.TMP" keeps a second run in the same
// folder from touching the work files of a run in progress, and the work
// files go away with the run unless it asks to keep them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/file.h"
#include "linord/outcome.h"

namespace linord {

inline constexpr char kTmpName[] = "LINORD.TMP";
inline constexpr char kSekName[] = "LINORD.SEK";
inline constexpr char kCantWriteSek[] = "Can't write to LINORD.SEK\n";
inline constexpr char kMallocProblem[] = "Error: Malloc problem.\n";
inline constexpr char kSekReadProblem[] = "LINORD.SEK read problem\n";
inline constexpr char kWorkFilesBusy[] =
    "LINORD.TMP and LINORD.SEK are in use by another LINORD run in this folder.\n";

class WorkFiles {
 public:
  enum class OpenResult { kOk, kTmpFailed, kBusy, kSekFailed };

  /// `dir` is where the work files live; empty means the current folder.
  explicit WorkFiles(std::string dir) : dir_(std::move(dir)) {}
  WorkFiles(const WorkFiles&) = delete;
  WorkFiles& operator=(const WorkFiles&) = delete;
  /// Deletes the work files this run made, unless keep() was called; a
  /// "LINORD.TMP" that only lock() brought into being goes too.
  ~WorkFiles() { remove(); }

  /// Takes the lock on "LINORD.TMP" (creating it, but leaving its bytes
  /// alone), then empties it and creates "LINORD.SEK". On kTmpFailed or
  /// kSekFailed `*err` holds the errno.
  OpenResult open(int* err) {
    OpenResult r = lock(err);
    return r == OpenResult::kOk ? create(err) : r;
  }
  /// The first half of open(): only the lock, so that a run can learn that
  /// the files are busy before it touches any file of its own.
  OpenResult lock(int* err);
  /// The second half: empties "LINORD.TMP" and creates "LINORD.SEK".
  OpenResult create(int* err);
  int tmp_fd() const { return tmp_.fd(); }
  /// Notes where the segment just written ends; 0 or the errno.
  int append_segment_end(std::uint64_t end);
  /// Close the write handles; 0 or the errno of a failed close.
  int close_tmp() { return tmp_.close(); }
  int close_sek() { return sek_.close(); }
  /// Leaves the files on disk when the run ends: they hold lines that
  /// exist nowhere else.
  void keep() { keep_ = true; }
  /// Deletes "LINORD.SEK", then "LINORD.TMP", and gives up the lock.
  void remove();
  std::string path(std::string_view name) const;

 private:
  std::string dir_;
  cli::File tmp_, sek_;
  cli::File lock_;        // keeps the lock after the write handle is closed
  bool created_ = false;  // "LINORD.TMP" did not exist before lock()
  bool made_ = false;     // create() emptied "LINORD.TMP" and made "LINORD.SEK"
  bool keep_ = false;
};

/// Segment ends as stored (the low 32 bits of each offset) back to full
/// offsets. A segment holds less than 4 GiB, so each end lies less than
/// 2^32 bytes after the one before it.
std::vector<std::uint64_t> unwrap_segment_ends(const std::vector<std::uint32_t>& stored);

/// Reads the segment ends of "LINORD.SEK" back as full offsets.
Outcome read_segment_ends(const WorkFiles& work, std::vector<std::uint64_t>* ends);

}  // namespace linord
