// PREHOD's escape decoding and replacement stream against straightforward
// reference code: any difference in the bytes or the counts is a finding.
// Input layout: block size byte, old-text argument, NUL, new-text argument,
// NUL, file bytes.
#include "fuzz/fuzz_util.h"
#include "prehod/prehod.h"

namespace {

// Accepts hexadecimal digits in either case; any other character gives -1.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes the tilde escapes; false on any syntax error.
bool decode_reference(std::string_view arg, std::string* out) {
  out->clear();
  // A lone tilde is accepted and decodes to no bytes.
  if (arg == "~") return true;
  for (std::size_t i = 0; i < arg.size(); ++i) {
    if (arg[i] != '~') {
      *out += arg[i];
    } else if (i + 1 < arg.size() && arg[i + 1] == '~') {
      *out += '~';
      // Skips the second tilde of a doubled pair, which gives one literal tilde.
      ++i;
    } else if (i + 2 < arg.size() && hex_value(arg[i + 1]) >= 0 && hex_value(arg[i + 2]) >= 0) {
      *out += static_cast<char>(hex_value(arg[i + 1]) * 16 + hex_value(arg[i + 2]));
      // Skips both digits, so "~41" gives the single byte 0x41.
      i += 2;
    } else {
      // A tilde followed by a non-digit, or too close to the end for two digits, refuses the whole
      // argument. For example, "a~4" fails.
      return false;
    }
  }
  return true;
}

std::string replace_reference(std::string_view in, std::string_view old_text,
                              std::string_view new_text, std::int64_t* count) {
  std::string out;
  *count = 0;
  // An empty old text puts the new text after every input byte and counts one replacement per
  // byte. For example, "ab" with new text "-" gives "a-b-" and a count of 2.
  if (old_text.empty()) {
    for (char c : in) {
      out += c;
      out += new_text;
      ++*count;
    }
    return out;
  }
  std::size_t at = 0;
  // Matches are taken left to right without overlap, searching on after each match. For example,
  // "aaa" with old text "aa" gives one replacement.
  for (std::size_t hit; (hit = in.find(old_text, at)) != std::string_view::npos;) {
    out.append(in.substr(at, hit - at));
    out += new_text;
    ++*count;
    at = hit + old_text.size();
  }
  out.append(in.substr(at));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The block size is 1 to 16, taken from the first byte.
  std::size_t block = 1 + data[0] % 16;
  auto parts = fuzz::split_args(fuzz::as_text(data + 1, size - 1), 3);
  while (parts.size() < 3) parts.emplace_back();

  std::string want_old, want_new;
  // The kMaxText size limit is part of acceptance, so an over-long decode counts as refused.
  bool old_ok = decode_reference(parts[0], &want_old) && want_old.size() <= prehod::kMaxText;
  bool new_ok = decode_reference(parts[1], &want_new) && want_new.size() <= prehod::kMaxText;
  prehod::Decoded old_text = prehod::decode_text(parts[0]);
  prehod::Decoded new_text = prehod::decode_text(parts[1]);
  if ((old_text.error == prehod::DecodeError::kNone) != old_ok ||
      (new_text.error == prehod::DecodeError::kNone) != new_ok)
    fuzz::finding("decoding accepts or refuses differently");
  // Continues only when both arguments are accepted; acceptance has already been checked to agree
  // above.
  if (!old_ok || !new_ok) return 0;
  if (old_text.bytes != want_old || new_text.bytes != want_new)
    fuzz::finding("decoded bytes differ");
  // Called only so the display code runs on the decoded bytes; its result is not checked.
  prehod::display_line(prehod::kOldLabel, old_text.bytes);

  std::int64_t want_count = 0;
  std::string want = replace_reference(parts[2], want_old, want_new, &want_count);
  cli::File in = fuzz::memory_file(parts[2]);
  cli::File out = fuzz::memory_file("");
  prehod::Outcome r =
      prehod::replace_stream(in.fd(), out.fd(), old_text.bytes, new_text.bytes, block);
  std::string got = fuzz::contents(out);
  if (r.failure != prehod::Failure::kNone) fuzz::finding("copy failed");
  if (got != want) fuzz::finding("replaced bytes differ");
  // Bytes read must equal the whole file, and bytes written must equal the reference output's
  // length.
  if (r.replacements != want_count || r.bytes_read != static_cast<std::int64_t>(parts[2].size()) ||
      r.bytes_written != static_cast<std::int64_t>(want.size()))
    fuzz::finding("counts differ");
  return 0;
}
