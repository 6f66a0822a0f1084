#include "lstconv/lstconv.h"

#include <algorithm>
#include <array>

#include "cli/ordered.h"

namespace lstconv {
namespace {

// The listing's fixed columns. Everything before kSourceColumn belongs to
// the listing itself (line number, address, code bytes) and is never
// carried over.
constexpr std::size_t kSourceColumn = 23;    // label field, 6 bytes
constexpr std::size_t kMnemonicColumn = 30;  // 4 letters and an optional "="
constexpr std::size_t kOperandColumn = 35;   // 20 bytes
constexpr std::size_t kCommentColumn = 55;   // the rest of the line
constexpr std::size_t kOperandWidth = kCommentColumn - kOperandColumn;
constexpr std::size_t kMaxLabel = 6;
constexpr std::size_t kMaxMnemonic = 4;
// Shorter pieces (line end included) are not listing lines: the listing
// writes its columns in full on every line that carries a statement.
constexpr std::size_t kMinLength = 22;

constexpr std::string_view kOperandCommentSeparator = ";; ";

enum : std::uint8_t { kLower = 1, kDigit = 2 };

constexpr std::array<std::uint8_t, 256> kClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kLower;
  for (int c = '0'; c <= '9'; ++c) t[c] = kDigit;
  return t;
}();

bool is(char c, std::uint8_t mask) { return kClass[static_cast<unsigned char>(c)] & mask; }

// Trailing blanks and control bytes go, but only inside the statement: the
// listing columns are kept whole so the column positions stay put.
std::string_view trim(std::string_view line) {
  std::size_t n = line.size();
  while (n > kSourceColumn && static_cast<unsigned char>(line[n - 1]) <= 0x20) --n;
  return line.substr(0, n);
}

// Index of the first byte at or after `pos` that is not in `mask`, taking
// at most `max` bytes; `pos` may lie beyond the end of the line.
std::size_t span(std::string_view line, std::size_t pos, std::size_t max, std::uint8_t mask) {
  std::size_t end = std::min(line.size(), pos + max);
  while (pos < end && is(line[pos], mask)) ++pos;
  return pos;
}

// The layout broke at `pos`: the marker shows where, and the rest of the
// line follows unchanged so nothing of the statement is lost.
void mark_nonsense(std::string_view line, std::size_t pos, std::string* out) {
  out->append(kNonsense);
  out->append(line.substr(pos));
}

// Label, mnemonic and operand to free form. `line` is trimmed and its byte
// at kSourceColumn is a space or a lower-case letter.
void convert_statement(std::string_view line, std::string* out) {
  std::size_t pos = span(line, kSourceColumn, kMaxLabel, kLower | kDigit);
  out->append(line.substr(kSourceColumn, pos - kSourceColumn));
  if (pos >= line.size()) return;
  if (line[pos] != ' ') return mark_nonsense(line, pos, out);
  out->push_back('\t');

  // The mnemonic always starts at its own column: what lies between a short
  // label and that column is padding. The line may end before the column.
  std::size_t start = kMnemonicColumn;
  pos = span(line, start, kMaxMnemonic, kLower);
  if (start < pos) out->append(line.substr(start, pos - start));
  if (pos < line.size() && line[pos] == '=') out->push_back(line[pos++]);
  if (pos >= line.size()) return;
  if (line[pos] != ' ') return mark_nonsense(line, pos, out);
  out->push_back('\t');

  if (line.size() > kCommentColumn) {
    // The operand field keeps its padding so the comment stays aligned.
    out->append(line.substr(kOperandColumn, kOperandWidth));
    out->append(kOperandCommentSeparator);
    out->append(line.substr(kCommentColumn));
  } else if (line.size() > kOperandColumn) {
    out->append(line.substr(kOperandColumn));
  }
}

}  // namespace

std::optional<Settings> parse_args(const std::vector<std::string>& args) {
  if (args.size() != 2) return std::nullopt;
  return Settings{args[0], args[1]};
}

bool convert_line(std::string_view line, std::string* out) {
  out->clear();
  if (line.empty() || !is(line[0], kDigit) || line.size() < kMinLength) return false;
  line = trim(line);
  if (line.size() <= kSourceColumn) return true;  // nothing in the statement: an empty line
  char c = line[kSourceColumn];
  if (c == ' ' || is(c, kLower)) {
    convert_statement(line, out);
  } else {
    // Anything else (upper case, digits, directives, comments) is kept as
    // a comment; a comment already has its semicolon.
    if (c != ';') out->push_back(';');
    out->append(line.substr(kSourceColumn));
  }
  return true;
}

Counts convert_stream(cli::Reader& in, cli::Writer& out) {
  Counts counts;
  std::array<char, kMaxPiece> spill;
  std::string line;
  line.reserve(2 * kMaxPiece);
  for (std::string_view piece; !(piece = cli::next_piece(in, kMaxPiece, spill.data())).empty();) {
    ++counts.read;
    if (!convert_line(piece, &line)) continue;
    line.push_back('\n');
    if (!out.write(line)) break;
    ++counts.written;
  }
  return counts;
}

Outcome run(const Settings& settings, cli::Console& console, std::size_t block) {
  Outcome outcome;
  const cli::CopyOutcome copied =
      cli::copy_pair(settings.source, settings.destination, [&](int in_fd, int out_fd) {
        console.printf(kConvertingFormat, settings.source.c_str(), settings.destination.c_str());
        cli::Reader reader = cli::ordered_reader(in_fd, cli::Mode::kText, block);
        cli::Writer writer = cli::ordered_writer(out_fd, cli::Mode::kText, block);
        outcome.counts = convert_stream(reader, writer);
        writer.flush();
        return cli::copy_failure(reader.error(), writer.error());
      });
  outcome.failure = copied.failure;
  outcome.error = copied.error;
  return outcome;
}

}  // namespace lstconv
