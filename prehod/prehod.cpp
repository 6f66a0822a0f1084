/*
 * Decodes the two texts from their tilde escapes, formats their display lines, and streams the old
 * file into the new one, replacing every occurrence. parse_args runs decode_text on both texts.
 * replace_file prints both display lines, then hands the opened pair of descriptors to
 * replace_stream. replace_stream picks the block scanner, or the byte-by-byte appender when the
 * old text is empty. Either way, one Outcome collects the counts and the first failure.
 */
#include "prehod/prehod.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/console.h"
#include "cli/hex.h"
#include "cli/io.h"
#include "cli/ordered.h"
#include "cli/stream.h"

namespace prehod {
namespace {

// An index past the end counts as a bad digit, so a trailing ~ or ~4 is a syntax error.
int hex_value(std::string_view arg, std::size_t i) {
  return i < arg.size() ? cli::hex_value(arg[i]) : -1;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Streams the copy with a non-empty old text. Each block is read behind the
// bytes carried from the previous one, so an occurrence that straddles a
// block edge is found whole without a second buffer.
void replace_blocks(int in_fd, cli::Writer& out, std::string_view old_text,
                    std::string_view new_text, std::size_t block, Outcome& r) {
  // Example: with old text abc at most 2 bytes are held back, since only a trailing ab or b can
  // still grow into a match.
  const std::size_t tail = old_text.size() - 1;  // most bytes that can begin an unfinished match
  std::vector<char> buf(tail + block);
  std::size_t carry = 0;
  for (bool end = false; !end;) {
    // Reads land after the carried bytes; carry never exceeds tail, so a full block always fits.
    long got = cli::ordered_read_some(in_fd, buf.data() + carry, block, &r.error);
    if (got < 0) {
      // What was read still goes out; the failure ends the copy.
      r.failure = Failure::kRead;
      got = 0;
    }
    // A read failure counts as end of input, so the carried bytes still go out.
    end = got == 0;
    r.bytes_read += got;
    const std::size_t len = carry + static_cast<std::size_t>(got);
    const char* data = buf.data();
    std::size_t pos = 0;
    // Matches never overlap: the search resumes just past each one, so aaa with old text aa gives
    // one replacement.
    while (len - pos >= old_text.size()) {
      const void* hit = memmem(data + pos, len - pos, old_text.data(), old_text.size());
      if (hit == nullptr) break;
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
      out.write(std::string_view(data + pos, at - pos));
      out.write(new_text);
      r.bytes_written += static_cast<std::int64_t>(at - pos + new_text.size());
      ++r.replacements;
      pos = at + old_text.size();
    }
    // Before the end, the last tail bytes are held back unless a match already covered them.
    // Example: old text ab, tail 1, and a block ending in xa writes up to x and carries a into the
    // next block.
    const std::size_t keep = end ? len : std::max(pos, len > tail ? len - tail : 0);
    out.write(std::string_view(data + pos, keep - pos));
    r.bytes_written += static_cast<std::int64_t>(keep - pos);
    carry = len - keep;
    std::memmove(buf.data(), data + keep, carry);
    // A write failure stops reading; replace_stream records it after flushing.
    if (!out.ok()) return;
  }
}

// With an empty old text the new text follows every byte of the file.
void append_after_each_byte(int in_fd, cli::Writer& out, std::string_view new_text,
                            std::size_t block, Outcome& r) {
  std::vector<char> buf(block);
  for (;;) {
    long got = cli::ordered_read_some(in_fd, buf.data(), block, &r.error);
    if (got < 0) r.failure = Failure::kRead;
    if (got <= 0) return;
    r.bytes_read += got;
    // Each byte counts as one replacement, even when the new text is empty and the copy is plain.
    r.replacements += got;
    // Example: ab with new text - becomes a-b-, with 2 bytes read and 4 written.
    r.bytes_written += got * static_cast<std::int64_t>(1 + new_text.size());
    if (new_text.empty()) {
      out.write(std::string_view(buf.data(), static_cast<std::size_t>(got)));
    } else {
      for (long i = 0; i < got; ++i) {
        out.put(buf[static_cast<std::size_t>(i)]);
        out.write(new_text);
      }
    }
    if (!out.ok()) return;
  }
}

}  // namespace

Decoded decode_text(std::string_view arg) {
  Decoded d;
  // Only a lone tilde stands for the empty text; a tilde anywhere else starts an escape.
  if (arg == "~") return d;
  for (std::size_t i = 0; i < arg.size();) {
    char c = arg[i++];
    if (c != '~') {
      d.bytes += c;
    } else if (i < arg.size() && arg[i] == '~') {
      d.bytes += '~';
      ++i;
    } else {
      // A tilde in the place of either digit is malformed as well.
      int high = hex_value(arg, i);
      int low = hex_value(arg, i + 1);
      if (high < 0 || low < 0) return {std::string(), DecodeError::kSyntax};
      d.bytes += static_cast<char>(high * 16 + low);
      i += 2;
    }
    // The limit applies to decoded bytes and is checked after each one, so 257 escapes fail just
    // as 257 typed bytes would; on any error the bytes are dropped.
    if (d.bytes.size() > kMaxText) return {std::string(), DecodeError::kTooLong};
  }
  return d;
}

ParseResult parse_args(const std::vector<std::string>& args) {
  ParseResult p;
  // Exactly four arguments are accepted; args holds no program name.
  if (args.size() != 4) {
    p.kind = ParseResult::Kind::kShowUsage;
    return p;
  }
  Settings& s = p.settings;
  // The raw arguments are kept even when decoding fails, because the echoed line needs them.
  s = {args[0], args[1], args[2], args[3], {}, {}};
  // The old text is decoded first, so when both are bad the old text's error is the one reported.
  for (auto [arg, text] : {std::pair{&s.old_arg, &s.old_text}, {&s.new_arg, &s.new_text}}) {
    Decoded d = decode_text(*arg);
    if (d.error != DecodeError::kNone) {
      p.kind = ParseResult::Kind::kBadText;
      p.error = d.error;
      return p;
    }
    *text = std::move(d.bytes);
  }
  return p;
}

std::string display_line(std::string_view label, std::string_view text) {
  char head[64];
  // %3d keeps lengths up to 256 in a three-wide field, so two bytes give (dlzka  2).
  int n = std::snprintf(head, sizeof head, " (dlzka%3d):  ", static_cast<int>(text.size()));
  std::string line(label);
  line.append(head, static_cast<std::size_t>(n));
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    // Space, control bytes and bytes above 0x7F show as a dot; 0x7F itself is kept.
    line += b >= 0x21 && b <= 0x7F ? c : '.';
  }
  line += "  Hex:";
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    line += ' ';
    line += kHexDigits[b >> 4];
    line += kHexDigits[b & 15];
  }
  line += '\n';
  return line;
}

Outcome replace_stream(int in_fd, int out_fd, std::string_view old_text, std::string_view new_text,
                       std::size_t block) {
  // A zero block would read nothing and look like the end of input at once.
  block = std::max<std::size_t>(block, 1);
  Outcome r;
  cli::Writer out = cli::ordered_writer(out_fd, cli::Mode::kBinary, block);
  if (old_text.empty())
    append_after_each_byte(in_fd, out, new_text, block, r);
  else
    replace_blocks(in_fd, out, old_text, new_text, block, r);
  out.flush();
  // A read failure that came first is kept; a write failure only fills an empty slot.
  if (!out.ok() && r.failure == Failure::kNone) {
    r.failure = Failure::kWrite;
    r.error = out.error();
  }
  return r;
}

Outcome replace_file(const Settings& s, cli::Console& console, std::size_t block) {
  // Both text lines are printed before copy_pair touches either file.
  console.write(display_line(kOldLabel, s.old_text));
  console.write(display_line(kNewLabel, s.new_text));
  Outcome r;
  const cli::CopyOutcome copied =
      cli::copy_pair(s.old_file, s.new_file, [&](int in_fd, int out_fd) {
        r = replace_stream(in_fd, out_fd, s.old_text, s.new_text, block);
        return cli::CopyOutcome{r.failure, r.error};
      });
  // copy_pair's outcome replaces the stream's failure and error while the counts stay; if the
  // lambda never ran, the counts remain zero.
  r.failure = copied.failure;
  r.error = copied.error;
  return r;
}

}  // namespace prehod
