// guidflip's command-line handling: any argument list gives a conversion of
// the right shape or the usage text, and a round trip gives the text back.
#include "fuzz/fuzz_util.h"
#include "guidflip/guidflip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto args = fuzz::split_args(fuzz::as_text(data, size), 20);
  std::string out = guidflip::run(args);
  if (args.size() == 16) {
    if (out.size() != 37) fuzz::finding("bytes to text: wrong length");
  } else if (args.size() == 1 && args[0].size() == 36) {
    if (out.size() != 49) fuzz::finding("text to bytes: wrong length");
    // Bytes back to text must give the text again, lower-cased, with dashes.
    std::vector<std::string> bytes;
    for (std::size_t i = 0; i < 16; ++i) bytes.push_back(out.substr(i * 3, 2));
    std::string back = guidflip::run(bytes);
    for (std::size_t pos = 0; pos < 36; ++pos) {
      char want = args[0][pos];
      if (want >= 'A' && want <= 'Z') want = static_cast<char>(want - 'A' + 'a');
      if (pos == 8 || pos == 13 || pos == 18 || pos == 23) want = '-';
      if (back[pos] != want) fuzz::finding("round trip changed the text");
    }
  } else if (out != guidflip::kUsage) {
    fuzz::finding("usage expected");
  }
  return 0;
}
