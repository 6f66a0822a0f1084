// gapfold's tab rule against a literal reading of it, on single pieces,
// and the streaming fold at a fuzzed block size against the same rule.
#include "fuzz/fuzz_util.h"
#include "gapfold/gapfold.h"

namespace {

std::string fold_reference(std::string_view piece) {
  std::string out;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (piece[i] == ' ' && i + 1 < piece.size() && piece[i + 1] == ' ') {
      std::size_t e = i | 7;
      bool all = e < piece.size();
      for (std::size_t k = i; all && k <= e; ++k) all = piece[k] == ' ';
      if (all) {
        out += '\t';
        i = e;
        continue;
      }
    }
    out += piece[i];
  }
  return out;
}

// The whole file the plain way: text-mode reading, pieces of at most the
// limit ending at a line feed, each folded, written with CR LF.
std::string file_reference(std::string_view raw) {
  std::string text = fuzz::text_mode(raw);
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t lf = text.find('\n', at);
    std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
    end = std::min(end, at + gapfold::kPieceLimit);
    for (char c : fold_reference(std::string_view(text).substr(at, end - at))) {
      if (c == '\n') out += '\r';
      out += c;
    }
    at = end;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  auto [block, raw] = fuzz::blocked_input(data, size, 40);

  std::string piece(raw.substr(0, gapfold::kPieceLimit));
  std::size_t n = gapfold::fold_piece(piece, piece.data());
  if (piece.substr(0, n) != fold_reference(raw.substr(0, gapfold::kPieceLimit)))
    fuzz::finding("piece folds differently");

  cli::File in = fuzz::memory_file(raw);
  cli::File out = fuzz::memory_file("");
  gapfold::fold_stream(
      in.fd(), out.fd(), [] {}, block);
  if (fuzz::contents(out) != file_reference(raw)) fuzz::finding("file folds differently");
  return 0;
}
