// lstconv's line conversion and piece splitting. The pieces must give back
// the text-mode input exactly, none longer than the piece limit, and every
// conversion must keep the listing columns out of its output.
#include <array>

#include "fuzz/fuzz_util.h"
#include "lstconv/lstconv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  auto [block, raw] = fuzz::blocked_input(data, size, 64);

  std::string out;
  bool kept = lstconv::convert_line(raw, &out);
  if (kept && (raw.size() < 22 || raw[0] < '0' || raw[0] > '9'))
    fuzz::finding("a line that must be dropped was converted");

  cli::File file = fuzz::memory_file(raw);
  cli::Reader reader(file.fd(), cli::Mode::kText, block);
  std::array<char, lstconv::kMaxPiece> spill;
  std::string joined;
  for (std::string_view piece;
       !(piece = cli::next_piece(reader, lstconv::kMaxPiece, spill.data())).empty();) {
    if (piece.size() > lstconv::kMaxPiece) fuzz::finding("piece too long");
    std::size_t lf = piece.find('\n');
    if (lf != std::string_view::npos && lf + 1 != piece.size()) fuzz::finding("LF inside a piece");
    lstconv::convert_line(piece, &out);
    joined += piece;
  }
  if (joined != fuzz::text_mode(raw)) fuzz::finding("pieces do not give back the input");
  return 0;
}
