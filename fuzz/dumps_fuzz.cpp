// The dump formatters and b16load's pairing, checked against plain
// reference code: b16dump's text loads back to the input bytes, whatever
// the block edges, and every formatter writes exactly its unit width.
#include <vector>

#include "dumps/dump.h"
#include "dumps/load.h"
#include "fuzz/fuzz_util.h"

namespace {

// Sizes the buffer by max_output for each piece, then always calls finish, even for empty input.
// finish gets max_output(0) plus 16 bytes of room for any trailing text.
template <class Converter>
std::string convert_in_blocks(Converter& converter, std::string_view in, std::size_t block) {
  std::string text;
  std::vector<char> out;
  for (std::size_t at = 0; at < in.size(); at += block) {
    std::string_view piece = in.substr(at, block);
    out.resize(converter.max_output(piece.size()));
    char* end = converter.convert(piece, out.data());
    text.append(out.data(), static_cast<std::size_t>(end - out.data()));
  }
  out.resize(converter.max_output(0) + 16);
  char* end = converter.finish(out.data());
  text.append(out.data(), static_cast<std::size_t>(end - out.data()));
  return text;
}

// Folds a to z to upper case, so only 0 to 9 and A to F in either case count. Bytes above 0x7F are
// left as they are and return -1.
int digit_value(unsigned char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string load_reference(std::string_view text) {
  std::string bytes;
  // A value of -1 means no digit is waiting, so a lone final digit gives no byte.
  int high = -1;
  for (unsigned char c : text) {
    int v = digit_value(c);
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      bytes += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The block size is 1 to 32, taken from the first byte.
  auto [block, in] = fuzz::blocked_input(data, size, 32);

  dumps::Loader loader;
  if (convert_in_blocks(loader, in, block) != load_reference(in))
    fuzz::finding("b16load differs from the reference");

  dumps::Dumper hex(dumps::DigitStyle::kHex);
  std::string text = convert_in_blocks(hex, in, block);
  // Every input byte must give exactly three characters of hex text.
  if (text.size() != in.size() * 3) fuzz::finding("hex dump has the wrong length");
  dumps::Loader back;
  // Loading back with block+1 puts the load's block edges where the dump's were not.
  if (convert_in_blocks(back, text, block + 1) != in) fuzz::finding("hex dump does not load back");

  // Binary gives 9 per byte plus 2 per full group of 8, so 10 bytes give 92. WordHex gives 5 per
  // two bytes rounded up, so 3 bytes give 10.
  const std::pair<dumps::DigitStyle, std::size_t> widths[] = {
      {dumps::DigitStyle::kDecimal, in.size() * 4},
      {dumps::DigitStyle::kSigned, in.size() * 8},
      {dumps::DigitStyle::kBinary, in.size() * 9 + in.size() / 8 * 2},
      {dumps::DigitStyle::kWordHex, (in.size() + 1) / 2 * 5}};
  for (auto [style, want] : widths) {
    dumps::Dumper dumper(style);
    if (convert_in_blocks(dumper, in, block).size() != want) fuzz::finding("unit width changed");
  }
  return 0;
}
