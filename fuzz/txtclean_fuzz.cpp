// txtclean's cleaning, fed in blocks of fuzzed size, against a literal
// reading of its two-step rule over the whole input at once: the same
// bytes and the same line statistics.
#include <algorithm>

#include "fuzz/fuzz_util.h"
#include "txtclean/txtclean.h"

namespace {

bool is_text(unsigned char c) { return c == '\t' || c >= 0x20; }

std::vector<std::string> clean_reference(std::string_view d) {
  std::vector<std::string> lines;
  std::size_t i = 0, n = d.size();
  while (true) {
    // Separator step.
    bool to_line = false;
    while (!to_line) {
      unsigned char c = static_cast<unsigned char>(d[i]);
      if (is_text(c)) {
        to_line = true;
      } else {
        ++i;
        if (i == n) {
          lines.emplace_back();
          return lines;
        }
        if (c == '\n') to_line = true;
      }
    }
    // Line step.
    std::size_t start = i;
    while (i < n && is_text(static_cast<unsigned char>(d[i]))) ++i;
    lines.emplace_back(d.substr(start, i - start));
    if (i == n) return lines;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  txtclean::derive_output_name(fuzz::as_text(data, size));
  if (size < 2) return 0;
  // Blocks up to 40 bytes cross the cleaner's 8-byte words in every way.
  const fuzz::BlockedInput input = fuzz::blocked_input(data, size, 40);

  txtclean::Cleaner cleaner;
  std::vector<char> out(txtclean::Cleaner::output_room(input.block));
  std::string got;
  for (std::size_t at = 0; at < input.rest.size(); at += input.block) {
    std::string_view piece = input.rest.substr(at, input.block);
    got.append(out.data(), cleaner.clean(piece.data(), piece.size(), out.data()));
  }
  got.append(out.data(), cleaner.finish(out.data()));

  std::string want;
  std::uint64_t longest = 0;
  const std::vector<std::string> lines = clean_reference(input.rest);
  for (const std::string& line : lines) {
    want += line + "\r\n";
    longest = std::max<std::uint64_t>(longest, line.size());
  }
  if (got != want) fuzz::finding("cleaned bytes differ from the reference");
  if (cleaner.stats().lines != lines.size() || cleaner.stats().longest != longest)
    fuzz::finding("statistics differ");
  auto average = txtclean::average_line(want.size(), lines.size());
  if (!average || average->whole * lines.size() > want.size() || average->hundredths > 99)
    fuzz::finding("average out of range");
  return 0;
}
