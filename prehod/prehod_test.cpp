/*
 * Tests the prehod library: text decoding and its errors, argument parsing, the display line, and
 * replace_stream run through real files in a scratch directory. The copy is checked against fixed
 * cases at several block sizes and against a simple reference on random input, and read and write
 * failures must come back as failures with their errno.
 */
#include "prehod/prehod.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>

#include "cli/file.h"
#include "testkit/testkit.h"

namespace {

using prehod::DecodeError;

TEST(DecodeText, EscapesAndErrors) {
  struct Case {
    std::string arg;
    std::string want;
    DecodeError error;
  };
  // A lone "~" means the empty text only when it is the whole argument, so "ab~" and the trailing
  // tilde of "~~~" (after "~~" has given one tilde) are syntax errors.
  const Case cases[] = {
      {"~", "", DecodeError::kNone},
      {"", "", DecodeError::kNone},
      {"~~", "~", DecodeError::kNone},
      {"~7e", "~", DecodeError::kNone},
      {"~7E", "~", DecodeError::kNone},
      {"a~20b", "a b", DecodeError::kNone},
      {"~00~ff~Aa", std::string("\x00\xff\xaa", 3), DecodeError::kNone},
      {"*?", "*?", DecodeError::kNone},
      {"~~~~x", "~~x", DecodeError::kNone},
      {"ab~", "", DecodeError::kSyntax},
      {"~4", "", DecodeError::kSyntax},
      {"~G0", "", DecodeError::kSyntax},
      {"~4G", "", DecodeError::kSyntax},
      {"~4~", "", DecodeError::kSyntax},  // a tilde is no second digit
      {"~8~", "", DecodeError::kSyntax},
      {"~~~", "", DecodeError::kSyntax},
      {std::string(256, 'x'), std::string(256, 'x'), DecodeError::kNone},
      {std::string(257, 'x'), "", DecodeError::kTooLong},
      {[] {
         std::string s;
         // 768 typed characters decode to exactly kMaxText bytes, so the limit counts decoded
         // bytes, not characters typed.
         for (int i = 0; i < 256; ++i) s += "~41";
         return s;
       }(),
       std::string(256, 'A'), DecodeError::kNone},
      {std::string(257, 'x') + "~", "", DecodeError::kTooLong},  // the first fault from the left
      {std::string("~").append(300, 'x'), "", DecodeError::kSyntax},
  };
  // On any error the decoded bytes are expected to be empty, never a partial prefix.
  for (const Case& c : cases) {
    prehod::Decoded d = prehod::decode_text(c.arg);
    EXPECT_EQ(d.bytes, c.want) << c.arg;
    EXPECT_EQ(d.error, c.error) << c.arg;
  }
}

TEST(ParseArgs, CountAndTexts) {
  using Kind = prehod::ParseResult::Kind;
  // A lone "~" as the new text gives an empty new text while new_arg keeps the tilde as typed.
  prehod::ParseResult ok = prehod::parse_args({"a", "b", "x~41", "~"});
  EXPECT_EQ(ok.kind, Kind::kOk);
  EXPECT_EQ(ok.settings.old_file, "a");
  EXPECT_EQ(ok.settings.new_file, "b");
  EXPECT_EQ(ok.settings.old_arg, "x~41");
  EXPECT_EQ(ok.settings.old_text, "xA");
  EXPECT_EQ(ok.settings.new_arg, "~");
  EXPECT_EQ(ok.settings.new_text, "");
  EXPECT_EQ(prehod::parse_args({"a", "b", "c"}).kind, Kind::kShowUsage);
  EXPECT_EQ(prehod::parse_args({"a", "b", "c", "d", "e"}).kind, Kind::kShowUsage);
  // The old text is decoded first; the arguments stay for the summary.
  prehod::ParseResult bad = prehod::parse_args({"a", "b", std::string(257, 'x'), "~4"});
  // The new argument "~4" is also malformed, but the old text is decoded first, so its kTooLong is
  // the error reported.
  EXPECT_EQ(bad.kind, Kind::kBadText);
  EXPECT_EQ(bad.error, DecodeError::kTooLong);
  EXPECT_EQ(bad.settings.new_arg, "~4");
  // With a valid old text, the new text's syntax error is the one that comes through.
  EXPECT_EQ(prehod::parse_args({"a", "b", "x", "~4"}).error, DecodeError::kSyntax);
}

TEST(DisplayLine, CharactersAndHex) {
  struct Case {
    std::string_view label;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {prehod::kOldLabel, "", " Stary text (dlzka  0):    Hex:\n"},
      {prehod::kNewLabel, "ab", "  Novy text (dlzka  2):  ab  Hex: 61 62\n"},
      {prehod::kOldLabel, std::string("\x00 !\x7f\x80\xff\n~", 8),
       " Stary text (dlzka  8):  ..!\x7f...~  Hex: 00 20 21 7F 80 FF 0A 7E\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(prehod::display_line(c.label, c.text), c.want);

  // A 200-byte text shows every byte once, the length in full.
  std::string line = prehod::display_line(prehod::kNewLabel, std::string(200, '\xab'));
  // The length field is three characters wide: "  0" and "  2" above, "200" here with no padding
  // left.
  EXPECT_EQ(line.substr(0, 25), "  Novy text (dlzka200):  ");
  // 25 bytes of label and length, 200 shown characters, 6 for "  Hex:", 3 per hex byte and the
  // newline.
  EXPECT_EQ(line.size(), 25u + 200 + 6 + 3 * 200 + 1);
  EXPECT_EQ(line.substr(225, 12), "  Hex: AB AB");
}

struct Copied {
  std::string out;
  prehod::Outcome result;
};

// Any open error is ignored here; out is closed before reading back so every written byte is in
// the file.
Copied copy_through(const testkit::ScratchDir& dir, const std::string& input,
                    const std::string& old_text, const std::string& new_text, std::size_t block) {
  dir.write("in", input);
  int err = 0;
  cli::File in = cli::File::open_read(dir.file("in"), &err);
  cli::File out = cli::File::open_write(dir.file("out"), &err);
  Copied c;
  c.result = prehod::replace_stream(in.fd(), out.fd(), old_text, new_text, block);
  out.close();
  c.out = dir.read("out");
  return c;
}

TEST(ReplaceStream, ReplacementsAndCounts) {
  struct Case {
    std::string old_text, new_text, in, want;
    std::int64_t replacements;
  };
  // Cases cover leftmost non-overlapping matching: "aaa" gives "Xa", not "aX". With an empty old
  // text, every input byte counts as one replacement, even when the new text is empty too.
  const Case cases[] = {
      {"aa", "X", "aaa", "Xa", 1},
      {"aa", "X", "aaaa", "XX", 2},
      {"aa", "aaa", "aaaa", "aaaaaa", 2},   // the new text is never searched
      {"abc", "X", "ab", "ab", 0},          // shorter than the old text
      {"abc", "X", "xxabcab", "xxXab", 1},  // a partial match at the end stays
      {"abc", "", "abcxabcabc", "x", 3},
      {"ab", "XYZ", "", "", 0},
      {"\r\n", "\n", "a\r\nb\x1a\r\n", "a\nb\x1a\n", 2},
      {"", "-", "abc", "a-b-c-", 3},
      {"", "-", "", "", 0},
      {"", "", "abc", "abc", 3},
      {"*", "?", "a*b*", "a?b?", 2},
  };
  testkit::ScratchDir dir;
  // Blocks of 1 to 3 bytes force occurrences of the old text to straddle block boundaries; 4096
  // holds every input in one read.
  for (std::size_t block : {1u, 2u, 3u, 4096u}) {
    for (const Case& c : cases) {
      Copied got = copy_through(dir, c.in, c.old_text, c.new_text, block);
      EXPECT_EQ(got.out, c.want) << c.old_text << " in " << c.in << " block " << block;
      EXPECT_EQ(got.result.replacements, c.replacements) << c.in << " block " << block;
      EXPECT_EQ(got.result.bytes_read, static_cast<std::int64_t>(c.in.size()));
      EXPECT_EQ(got.result.bytes_written, static_cast<std::int64_t>(c.want.size()));
      EXPECT_EQ(got.result.failure, prehod::Failure::kNone);
    }
  }
}

// The window algorithm in its plainest form: compare, then either replace
// and refill the whole window or pass one byte on and shift.
std::string reference(const std::string& in, const std::string& old_text,
                      const std::string& new_text) {
  std::string out;
  const std::size_t n = old_text.size();
  // Mirrors the empty-old-text rule: the new text follows each byte, and nothing is added for
  // empty input.
  if (n == 0) {
    for (char c : in) out += std::string(1, c) + new_text;
    return out;
  }
  std::size_t i = 0;
  // The loop ends once fewer than n bytes remain; that tail cannot hold a match and is appended
  // unchanged.
  while (i + n <= in.size()) {
    if (in.compare(i, n, old_text) == 0) {
      out += new_text;
      i += n;
    } else {
      out += in[i++];
    }
  }
  return out + in.substr(i);
}

TEST(ReplaceStream, MatchesReferenceOnRandomInput) {
  // A fixed seed makes every failing round reproducible.
  std::mt19937 rng(20261212);
  auto random_text = [&](std::size_t max_len, const char* alphabet, std::size_t letters) {
    std::string s(rng() % (max_len + 1), ' ');
    for (char& c : s) c = alphabet[rng() % letters];
    return s;
  };
  testkit::ScratchDir dir;
  for (int round = 0; round < 400; ++round) {
    // A two- or three-letter alphabet makes matches and near-misses common.
    const std::size_t letters = 2 + round % 2;
    std::string old_text = random_text(5, "abc", letters);
    std::string new_text = random_text(4, "abc", letters);
    std::string in = random_text(300, "abc", letters);
    // Blocks of 1 to 9 bytes fall both below and above the old text's maximum of 5 bytes.
    std::size_t block = 1 + rng() % 9;
    std::string want = reference(in, old_text, new_text);
    Copied got = copy_through(dir, in, old_text, new_text, block);
    ASSERT_EQ(got.out, want) << "old " << old_text << " new " << new_text << " in " << in
                             << " block " << block;
  }
}

// A failed read ends the copy as a failure, never as a short success.
TEST(ReplaceStream, ReadFailureIsReported) {
  testkit::ScratchDir dir;
  int err = 0;
  // Opened write-only, so every read on it fails with EBADF.
  cli::File unreadable = cli::File::open_write(dir.file("in"), &err);
  cli::File out = cli::File::open_write(dir.file("out"), &err);
  // The empty and the non-empty old text take separate paths, and both must report the read
  // failure.
  for (const char* old_text : {"", "ab"}) {
    prehod::Outcome r = prehod::replace_stream(unreadable.fd(), out.fd(), old_text, "x", 16);
    EXPECT_EQ(r.failure, prehod::Failure::kRead) << old_text;
    EXPECT_EQ(r.error, EBADF) << old_text;
  }
}

TEST(ReplaceStream, WriteFailureIsReported) {
  testkit::ScratchDir dir;
  dir.write("in", std::string(5000, 'a'));
  int err = 0;
  cli::File in = cli::File::open_read(dir.file("in"), &err);
  // Writes to /dev/full fail with ENOSPC; doubling 5000 bytes gives far more output than one
  // 256-byte block.
  cli::File full = cli::File::open_write("/dev/full", &err);
  ASSERT_TRUE(full.is_open());
  prehod::Outcome r = prehod::replace_stream(in.fd(), full.fd(), "a", "bb", 256);
  EXPECT_EQ(r.failure, prehod::Failure::kWrite);
  EXPECT_EQ(r.error, ENOSPC);
}

}  // namespace
