// prehod: copies a file and replaces every occurrence of one byte string by
// another on the way. Both strings come from the command line in a tilde
// escape syntax ("~41", "~~") so they can hold any byte. The copy streams
// through large blocks; only the last few bytes of a block, which may begin
// an occurrence that the next block completes, are carried over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "cli/pair.h"

namespace prehod {

inline constexpr std::string_view kBanner = "\nTrevik soft: Prehod 1.02\n";
inline constexpr std::string_view kUsage =
    "  Pouzitie: PREHOD StarySubor NovySubor StaryText NovyText\n"
    "Zameni vsetky stare retazce v starom subore novymi a zapise do\n"
    "noveho suboru. V textoch mozno pouzit vsetky znaky s kodmi 00-FF\n"
    "kody mozno pisat v tvare ~XX kde XX su dve hexadecimalne cislice\n"
    "Znak ~ mozno zjednodusene napisat ako dva znaky ~ za sebou: ~~\n"
    "Jediny znak ~ miesto retazca predstavuje zadany prazdny retazec.\n";
/// Old file, old text as typed, new file, new text as typed.
inline constexpr char kReplacing[] = "Zamienam %s[%s] => %s[%s]\n";
inline constexpr std::string_view kSyntaxError = "Syntax error after '~' in argument\n";
inline constexpr std::string_view kTooLongError = "Text longer than 256 bytes in argument\n";
/// The new file's name. Creating the new file would empty the old one
/// before a byte of it was read.
inline constexpr char kSameFile[] = "Chyba: Novy subor %s je ten isty ako stary subor.\n";
/// Bytes read, bytes written, replacements made.
inline constexpr char kDone[] = "Hotovo. V bajtoch %lld => %lld bolo vykonanych %lld zamen.\n";

inline constexpr std::string_view kOldLabel = " Stary text";
inline constexpr std::string_view kNewLabel = "  Novy text";

/// A decoded text holds at most this many bytes.
inline constexpr std::size_t kMaxText = 256;
/// Read size of the copy; large enough that the search, not the system
/// calls, sets the pace.
inline constexpr std::size_t kCopyBlock = 1 << 20;

enum class DecodeError { kNone, kSyntax, kTooLong };

struct Settings {
  // The four arguments, in command-line order, exactly as typed.
  std::string old_file;
  std::string new_file;
  std::string old_arg;
  std::string new_arg;
  // The two texts decoded.
  std::string old_text;
  std::string new_text;
};

struct Decoded {
  std::string bytes;
  DecodeError error = DecodeError::kNone;
};

/// Decodes one text argument: "~" + two hex digits is that byte, "~~" is a
/// tilde, any other character is its own byte, and "~" alone is the empty
/// text. Fails on a malformed escape or on more than kMaxText bytes,
/// whichever comes first from the left.
Decoded decode_text(std::string_view arg);

/// One display line of a decoded text: label and length, the bytes as
/// characters (21..7F as themselves, every other byte as "."), then every
/// byte in hex.
std::string display_line(std::string_view label, std::string_view text);

struct ParseResult {
  enum class Kind { kOk, kShowUsage, kBadText };
  Kind kind = Kind::kOk;
  /// The arguments as typed, for every kind but kShowUsage.
  Settings settings;
  /// Why a text was refused, for kBadText (the old text is decoded first).
  DecodeError error = DecodeError::kNone;
};

/// Reads the four arguments (without the program name) and decodes both
/// texts.
ParseResult parse_args(const std::vector<std::string>& args);

/// Opening the old and the new file, reading one and writing the other:
/// the failures of any tool that reads one file into another.
using Failure = cli::CopyFailure;

struct Outcome {
  std::int64_t bytes_read = 0;
  std::int64_t bytes_written = 0;
  std::int64_t replacements = 0;
  Failure failure = Failure::kNone;
  int error = 0;  // errno of the failure
};

/// Copies `in_fd` to `out_fd`, replacing the leftmost non-overlapping
/// occurrences of `old_text` by `new_text`; bytes of a replacement are
/// never searched again. An empty old text puts the new text after every
/// byte. The copy stops at the first failed read or write, and `out_fd`
/// has been flushed when this returns.
Outcome replace_stream(int in_fd, int out_fd, std::string_view old_text, std::string_view new_text,
                       std::size_t block = kCopyBlock);

/// The whole run after the "Zamienam" line: shows both texts on `console`,
/// opens the old file, creates the new one and copies with the
/// replacements. Failures come back in the result, `error` holding errno.
Outcome replace_file(const Settings& settings, cli::Console& console,
                     std::size_t block = kCopyBlock);

}  // namespace prehod
