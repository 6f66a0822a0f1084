#include "gapfold/gapfold.h"

#include <algorithm>
#include <vector>

#include "cli/ordered.h"

namespace gapfold {

std::optional<Settings> parse_args(const std::vector<std::string>& args) {
  if (args.size() != 2) return std::nullopt;
  return Settings{args[0], args[1]};
}

std::size_t fold_piece(std::string_view piece, char* out) {
  // A plain byte loop: lines hold a space every few bytes, and a library
  // call per word measured twice as slow as this.
  const char* in = piece.data();
  const std::size_t length = piece.size();
  std::size_t i = 0, o = 0;
  while (i < length) {
    const char c = in[i];
    if (c == ' ' && i + 1 < length && in[i + 1] == ' ') {
      const std::size_t group_end = i | (kTabWidth - 1);
      if (group_end < length &&
          std::all_of(in + i + 1, in + group_end + 1, [](char b) { return b == ' '; })) {
        out[o++] = '\t';
        i = group_end + 1;
        continue;
      }
    }
    out[o++] = c;
    ++i;
  }
  return o;
}

FoldOutcome fold_stream(int in_fd, int out_fd, const std::function<void()>& on_piece,
                        std::size_t block) {
  // The progress marks go out before each block is read or written.
  cli::Reader in = cli::ordered_reader(in_fd, cli::Mode::kText, block);
  cli::Writer out = cli::ordered_writer(out_fd, cli::Mode::kText, block);
  // A piece lies in the reader's buffer unless it crosses a block edge;
  // then it is gathered in `spill`. Either way it folds into `folded`.
  std::vector<char> spill(kPieceLimit);
  std::vector<char> folded(kPieceLimit);
  FoldOutcome r;
  for (std::string_view piece; !(piece = cli::next_piece(in, kPieceLimit, spill.data())).empty();) {
    const std::size_t n = fold_piece(piece, folded.data());
    if (!out.write(std::string_view(folded.data(), n))) break;
    ++r.pieces;
    on_piece();
  }
  r.read_error = in.error();
  out.flush();
  r.write_error = out.error();
  return r;
}

Outcome run(const Settings& settings, cli::Console& console, std::size_t block) {
  return cli::copy_pair(settings.input, settings.output, [&](int in_fd, int out_fd) {
    FoldOutcome r = fold_stream(
        in_fd, out_fd, [&] { console.put(kProgressMark); }, block);
    console.write("\n");
    return cli::copy_failure(r.read_error, r.write_error);
  });
}

}  // namespace gapfold
