#include "gapfold/gapfold.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cli/stream.h"

namespace gapfold {

std::optional<Settings> parse_args(const std::vector<std::string>& args) {
  if (args.size() != 2) return std::nullopt;
  return Settings{args[0], args[1]};
}

std::size_t fold_piece(char* piece, std::size_t length) {
  // A plain byte loop: lines hold a space every few bytes, and a library
  // call per word measured twice as slow as this.
  std::size_t in = 0, out = 0;
  while (in < length) {
    const char c = piece[in];
    if (c == ' ' && in + 1 < length && piece[in + 1] == ' ') {
      const std::size_t group_end = in | (kTabWidth - 1);
      if (group_end < length &&
          std::all_of(piece + in + 1, piece + group_end + 1, [](char b) { return b == ' '; })) {
        piece[out++] = '\t';
        in = group_end + 1;
        continue;
      }
    }
    piece[out++] = c;
    ++in;
  }
  return out;
}

namespace {

// Fills `piece` with the next piece of a line: bytes up to and including a
// line feed, at most kPieceLimit of them. Returns its length, 0 at the end.
std::size_t next_piece(cli::Reader& in, char* piece) {
  std::size_t n = 0;
  while (n < kPieceLimit) {
    std::string_view avail = in.peek();
    if (avail.empty()) break;
    std::size_t take = std::min(avail.size(), kPieceLimit - n);
    const void* lf = std::memchr(avail.data(), '\n', take);
    if (lf) take = static_cast<const char*>(lf) - avail.data() + 1;
    std::memcpy(piece + n, avail.data(), take);
    in.consume(take);
    n += take;
    if (lf) break;
  }
  return n;
}

}  // namespace

FoldResult fold_stream(int in_fd, int out_fd, const std::function<void()>& on_piece,
                       std::size_t block) {
  cli::Reader in(in_fd, cli::Mode::kText, block);
  cli::Writer out(out_fd, cli::Mode::kText, block);
  std::vector<char> piece(kPieceLimit);
  FoldResult r;
  while (std::size_t n = next_piece(in, piece.data())) {
    n = fold_piece(piece.data(), n);
    if (!out.write(std::string_view(piece.data(), n))) break;
    ++r.pieces;
    on_piece();
  }
  r.read_error = in.error();
  out.flush();
  r.write_error = out.error();
  return r;
}

}  // namespace gapfold
