// txtclean's cleaning against a literal reading of its two-step rule, and
// the line writer's bytes and statistics against the lines it was given.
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
  std::string_view in = fuzz::as_text(data, size);
  txtclean::derive_output_name(in);
  if (size == 0) return 0;
  std::vector<std::string> lines;
  txtclean::clean_lines(in, [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  });
  if (lines != clean_reference(in)) fuzz::finding("lines differ from the reference");

  cli::File out = fuzz::memory_file("");
  txtclean::LineWriter writer(out.fd());
  std::string want;
  std::uint64_t longest = 0;
  for (const std::string& line : lines) {
    writer.add(line);
    want += line + "\r\n";
    longest = std::max<std::uint64_t>(longest, line.size());
  }
  writer.finish();
  if (writer.stats().lines != lines.size() || writer.stats().longest != longest ||
      writer.written() != want.size())
    fuzz::finding("statistics differ");
  if (fuzz::contents(out) != want) fuzz::finding("written bytes differ");
  txtclean::average_line(want.size(), lines.size());
  return 0;
}
