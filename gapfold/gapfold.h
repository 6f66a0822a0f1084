// gapfold: copies a text file and turns runs of spaces that reach a tab
// stop (every 8 bytes) into TABs, never a lone space. Lines are handled in
// pieces of at most 31,999 bytes, each counting its positions from 0, and
// every piece written earns one progress mark on the console. The run
// prints only its progress; main.cpp reports how it ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "cli/pair.h"
#include "cli/stream.h"

namespace gapfold {

inline constexpr std::string_view kBanner = "\nTrevik: Inteligentny tabulatorovac medzier\n";
inline constexpr std::string_view kUsage = "Pouzitie: gapfold input-file output-file\n";
/// Leaves the console line open for the progress marks.
inline constexpr const char* kSummary =
    "Tabulatorujem medzery zo suboru %s do suboru %s\n(%% = 1 riadok) ";
inline constexpr const char* kCannotOpen = "Nemozem otvorit %s\n";
/// Opening the output would empty the input before it is read.
inline constexpr const char* kSameFile = "Vstupny a vystupny subor nesmu byt ten isty: %s\n";
inline constexpr char kProgressMark = '%';

/// The longest piece of a line handled at once, its line feed included.
inline constexpr std::size_t kPieceLimit = 31999;
inline constexpr std::size_t kTabWidth = 8;

struct Settings {
  std::string input;
  std::string output;
};

/// Exactly two arguments, input and output; anything else is a usage error.
std::optional<Settings> parse_args(const std::vector<std::string>& args);

/// Writes `piece` folded at `out` (room for piece.size() bytes; `out` may
/// be piece.data(), since the write position never overtakes the read
/// position) and returns the folded length. Where two spaces start at
/// position p and spaces fill the rest of p's 8-byte group, the group's
/// spaces from p on become one TAB; every other byte, a line feed and a
/// zero byte included, stays as it is.
std::size_t fold_piece(std::string_view piece, char* out);

struct FoldOutcome {
  std::uint64_t pieces = 0;
  int read_error = 0;   // errno of a failed read of the input
  int write_error = 0;  // errno of a failed write of the output
};

/// Folds the text-mode stream `in_fd` into the text-mode stream `out_fd`,
/// calling `on_piece` after each piece is handed to the output. `block` is
/// the read and write block size; tests make it tiny to cross block edges.
FoldOutcome fold_stream(int in_fd, int out_fd, const std::function<void()>& on_piece,
                        std::size_t block = cli::kDefaultBlock);

/// Which step failed: opening the input, refusing or creating the output,
/// reading or writing.
using Failure = cli::CopyFailure;
using Outcome = cli::CopyOutcome;

/// The whole run after the summary line: opens the input, creates the
/// output, folds one into the other with a progress mark per piece on
/// `console` and ends the console line once the input is done.
Outcome run(const Settings& settings, cli::Console& console,
            std::size_t block = cli::kDefaultBlock);

}  // namespace gapfold
