// LINORD's line splitting and ordering. The pieces the source gives must
// match a plain reading of the text rules; compare_lines must be a strict
// order that is zero only for identical lines; and a whole run, with tiny
// chunks and groups so the work files take part, must write every piece in
// order (each distinct piece once under /D).
#include <algorithm>

#include "cli/stream.h"
#include "fuzz/fuzz_util.h"
#include "linord/linord.h"
#include "linord/order.h"
#include "linord/lines.h"

namespace {

// Reads the text-mode view line by line at LF, cuts each line into pieces of 250, and truncates
// each piece at its first zero byte. The do-while gives an empty line one empty piece, and a
// 600-byte line gives pieces of 250, 250 and 100.
std::vector<std::string> pieces_reference(std::string_view raw) {
  std::string text = fuzz::text_mode(raw);
  std::vector<std::string> pieces;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t lf = text.find('\n', at);
    std::string_view line =
        std::string_view(text).substr(at, (lf == std::string::npos ? text.size() : lf) - at);
    do {
      std::string_view piece = line.substr(0, 250);
      pieces.emplace_back(piece.substr(0, piece.find('\0')));
      line.remove_prefix(piece.size());
    } while (!line.empty());
    // Text ending in LF gives no extra empty piece after it.
    if (lf == std::string::npos) break;
    at = lf + 1;
  }
  return pieces;
}

const std::string& work_dir() {
  static const std::string dir = [] {
    char name[] = "/tmp/linord_fuzz_XXXXXX";
    return std::string(mkdtemp(name));
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // Bits 0 to 3 of the first byte pick the switches and bits 4 to 7 the memory budget. The second
  // byte gives the block (1 to 32) and, through its top three bits, the chunk mark.
  const std::uint8_t switches = data[0];
  const std::size_t block = 1 + data[1] % 32;
  const int column = data[2] % 8;
  std::string_view raw = fuzz::as_text(data + 3, size - 3);
  std::vector<std::string> want = pieces_reference(raw);

  // Splitting.
  cli::File file = fuzz::memory_file(raw);
  linord::LineSource source(file.fd(), block);
  std::vector<std::string> got;
  for (std::string_view piece; source.next(&piece);) got.emplace_back(piece);
  if (got != want) fuzz::finding("pieces differ from the text rules");

  // Ordering.
  linord::Settings settings;
  settings.column = column;
  settings.ignore_case = switches & 1;
  settings.kamenicky = switches & 2;
  settings.delete_same = switches & 4;
  settings.reverse = (switches & 8) != 0;
  linord::Order order(settings.column, settings.ignore_case, settings.kamenicky, settings.reverse);
  // Only neighbouring pieces are compared. Each pair must give opposite signs both ways, zero only
  // when byte-identical, and the same sign from the keyed comparison.
  for (std::size_t i = 0; i + 1 < want.size(); ++i) {
    const std::string &a = want[i], &b = want[i + 1];
    int ab = order.compare_lines(a, b), ba = order.compare_lines(b, a);
    if ((ab < 0) != (ba > 0) || (ab == 0) != (a == b))
      fuzz::finding("compare_lines is no strict order");
    int keyed = order.compare_keyed(order.key_prefix(a), a, order.key_prefix(b), b);
    if ((keyed < 0) != (ab < 0) || (keyed > 0) != (ab > 0))
      fuzz::finding("keyed compare disagrees");
  }

  // A whole run through tiny chunks and groups.
  if (raw.size() <= 3) return 0;
  // Inputs of three bytes or fewer skip the whole run.
  const std::string dir = work_dir();
  settings.source = dir + "/in.txt";
  settings.destination = dir + "/out.txt";
  {
    // The inner scope closes the source file before the run opens it.
    cli::File in = cli::File::open_write(settings.source, nullptr);
    cli::write_all(in.fd(), raw.data(), raw.size());
  }
  // What the run prints is not looked at.
  std::string said, warned;
  cli::Console said_console(said), warned_console(warned);
  const linord::Consoles consoles{said_console, warned_console};
  linord::RunEnv env;
  env.console = &consoles;
  // A constant clock makes any timings the run takes the same on every input.
  env.clock = [] { return std::uint64_t{0}; };
  // The budget ranges from 2048 to 2048 + 15 * 512 = 9728 bytes, and the chunk mark from 300 to
  // 1000. This keeps both small enough that the work files are used.
  env.memory_budget = 2048 + static_cast<std::uint64_t>(switches >> 4) * 512;
  env.chunk_mark = 300 + (data[1] >> 5) * 100;
  env.work_dir = dir;
  if (linord::run(settings, env).failed()) fuzz::finding("run failed");
  std::string out = fuzz::contents(cli::File::open_read(settings.destination, nullptr));
  std::vector<std::string> lines;
  // Every output line must end in CR LF, and trailing bytes without one are a finding.
  for (std::size_t at = 0; at < out.size();) {
    std::size_t end = out.find("\r\n", at);
    if (end == std::string::npos) fuzz::finding("output line without CR LF");
    lines.push_back(out.substr(at, end - at));
    at = end + 2;
  }
  // With /D the output must be strictly increasing, so two neighbours comparing equal is also a
  // finding.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    int c = order.compare_lines(lines[i], lines[i + 1]);
    if (c > 0 || (settings.delete_same && c == 0)) fuzz::finding("output out of order");
  }
  // Sorting both sides by plain byte order checks content, not order. unique drops only
  // byte-identical pieces, which matches compare_lines giving zero only for identical lines.
  std::vector<std::string> expected = want;
  std::sort(expected.begin(), expected.end());
  if (settings.delete_same)
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  std::sort(lines.begin(), lines.end());
  if (lines != expected) fuzz::finding("output is not the input's lines");
  return 0;
}
