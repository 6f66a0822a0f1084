#include "guidflip/guidflip.h"

#include <array>

namespace guidflip {

namespace {

// Text position of the first digit of each byte, in memory order.
constexpr std::array<std::size_t, kByteCount> kTextPosition = {6,  4,  2,  0,  11, 9,  16, 14,
                                                               19, 21, 24, 26, 28, 30, 32, 34};

// Fields of the text form: a byte argument's number (1..16) or a dash.
constexpr int kDash = 0;
constexpr std::array<int, 20> kTextFields = {4,     3, 2,  1,     kDash, 6,  5,  kDash, 8,  7,
                                             kDash, 9, 10, kDash, 11,    12, 13, 14,    15, 16};

// Only the ASCII letters change case; every other byte is copied.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The two characters a byte argument contributes. An argument shorter than
// two characters is read as a number with its missing leading digits zero:
// "a" stands for "0a" and an empty argument for "00".
std::array<char, 2> byte_digits(std::string_view arg) {
  switch (arg.size()) {
    case 0: return {'0', '0'};
    case 1: return {'0', lower(arg[0])};
    default: return {lower(arg[0]), lower(arg[1])};
  }
}

}  // namespace

std::string text_to_bytes(std::string_view text) {
  std::string line;
  line.reserve(kByteCount * 3 + 1);
  for (std::size_t pos : kTextPosition) {
    line += upper(text[pos]);
    line += upper(text[pos + 1]);
    line += ' ';
  }
  line += '\n';
  return line;
}

std::string bytes_to_text(const std::vector<std::string>& bytes) {
  std::string line;
  line.reserve(kTextLength + 1);
  for (int field : kTextFields) {
    if (field == kDash) {
      line += '-';
    } else {
      auto digits = byte_digits(bytes[static_cast<std::size_t>(field - 1)]);
      line.append(digits.data(), digits.size());
    }
  }
  line += '\n';
  return line;
}

std::string run(const std::vector<std::string>& args) {
  if (args.size() == kByteCount) return bytes_to_text(args);
  if (args.size() == 1 && args[0].size() == kTextLength) return text_to_bytes(args[0]);
  return std::string(kUsage);
}

}  // namespace guidflip
