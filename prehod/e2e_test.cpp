/*
 * Runs the built tool as a separate process in a scratch folder and checks its console text, error
 * text, exit status and the files it leaves behind. Each run starts with the argument count the
 * tool prints, then its banner, which is why most expected outputs begin with kHead. Console lines
 * end in CR LF, while the copied bytes are written unchanged.
 */
#include <gtest/gtest.h>

#include "testkit/testkit.h"

namespace {

const std::string kExe = PREHOD_EXE;

// 5 is the argument count with the program name and four arguments; the banner follows after an
// empty line.
const std::string kHead = "5\r\n\r\nTrevik soft: Prehod 1.02\r\n";

TEST(PrehodExe, NormalRun) {
  testkit::ScratchDir dir;
  // The literal is split after \xff so the hex escape does not take in the following a; the ten
  // bytes hold two ab occurrences, one on each side of a CR LF.
  dir.write("in.bin", std::string("xab\r\nab\x1a\xff"
                                  "a",
                                  10));
  // ~0a decodes to a line feed and ~~ to one tilde, so ab (2 bytes) becomes X, LF, ~ (3 bytes): 10
  // - 2*2 + 2*3 = 12 bytes.
  auto r = dir.run(kExe, {"in.bin", "out.bin", "ab", "X~0a~~"});
  // The new text's line feed is outside the printable range, so it is shown as a dot.
  EXPECT_EQ(r.out, kHead +
                       "Zamienam in.bin[ab] => out.bin[X~0a~~]\r\n"
                       " Stary text (dlzka  2):  ab  Hex: 61 62\r\n"
                       "  Novy text (dlzka  3):  X.~  Hex: 58 0A 7E\r\n"
                       "Hotovo. V bajtoch 10 => 12 bolo vykonanych 2 zamen.\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // The input's CR LF is copied as it was; no line ending in the file is converted.
  EXPECT_EQ(dir.read("out.bin"), std::string("xX\n~\r\nX\n~\x1a\xff"
                                             "a",
                                             12));
}

// A pipe is read to its end like a file, and with the new file on
// standard output the console text and the copied bytes keep their order.
TEST(PrehodExe, PipeInAndStandardOutputOut) {
  const std::string shown =
      "Zamienam /dev/stdin[b] => /dev/stdout[XY]\r\n"
      " Stary text (dlzka  1):  b  Hex: 62\r\n"
      "  Novy text (dlzka  2):  XY  Hex: 58 59\r\n";
  testkit::ScratchDir dir;
  testkit::RunOptions options;
  // With two b's among 100003 bytes, the output grows by two bytes, to 100005.
  options.stdin_data = std::string(100000, 'a') + "bcb";
  auto r = dir.run(kExe, {"/dev/stdin", "/dev/stdout", "b", "XY"}, options);
  // The copied bytes sit between the shown texts and the closing line, so console text and output
  // stream keep one order.
  EXPECT_EQ(r.out, kHead + shown + std::string(100000, 'a') + "XYcXY" +
                       "Hotovo. V bajtoch 100003 => 100005 bolo vykonanych 2 zamen.\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(PrehodExe, WildcardsStayLiteral) {
  testkit::ScratchDir dir;
  dir.write("a.txt", "1*2?3");
  // Shell wildcard characters are plain bytes here, not patterns.
  auto r = dir.run(kExe, {"a.txt", "b.txt", "*", "?"});
  EXPECT_EQ(r.out, kHead +
                       "Zamienam a.txt[*] => b.txt[?]\r\n"
                       " Stary text (dlzka  1):  *  Hex: 2A\r\n"
                       "  Novy text (dlzka  1):  ?  Hex: 3F\r\n"
                       "Hotovo. V bajtoch 5 => 5 bolo vykonanych 1 zamen.\r\n");
  EXPECT_EQ(dir.read("b.txt"), "1?2?3");
}

TEST(PrehodExe, UsageOnWrongArgumentCount) {
  const std::string usage =
      "\r\nTrevik soft: Prehod 1.02\r\n"
      "  Pouzitie: PREHOD StarySubor NovySubor StaryText NovyText\r\n"
      "Zameni vsetky stare retazce v starom subore novymi a zapise do\r\n"
      "noveho suboru. V textoch mozno pouzit vsetky znaky s kodmi 00-FF\r\n"
      "kody mozno pisat v tvare ~XX kde XX su dve hexadecimalne cislice\r\n"
      "Znak ~ mozno zjednodusene napisat ako dva znaky ~ za sebou: ~~\r\n"
      "Jediny znak ~ miesto retazca predstavuje zadany prazdny retazec.\r\n";
  testkit::ScratchDir dir;
  auto none = dir.run(kExe, {});
  // The count is printed before the arguments are checked, so the usage text follows 1 for no
  // arguments and 6 for five.
  EXPECT_EQ(none.out, "1\r\n" + usage);
  EXPECT_EQ(none.status, 1);
  auto five = dir.run(kExe, {"a", "b", "c", "d", "e"});
  EXPECT_EQ(five.out, "6\r\n" + usage);
  EXPECT_EQ(five.status, 1);
}

// A refused text ends the run before any file is opened: the old file may
// be missing and no new file appears.
TEST(PrehodExe, BadTextsRefusedBeforeFiles) {
  struct Case {
    std::string old_arg, new_arg, message;
  };
  // Malformed escapes: a trailing tilde, a single digit, a tilde where the second digit belongs,
  // and a non-hex digit. Then a 257-byte text typed plainly and one built from 257 escapes; both
  // are over the limit, which counts decoded bytes.
  const Case cases[] = {
      {"ab~", "x", "Syntax error after '~' in argument\r\n"},
      {"x", "~4", "Syntax error after '~' in argument\r\n"},
      {"~4~", "x", "Syntax error after '~' in argument\r\n"},
      {"x", "~G0", "Syntax error after '~' in argument\r\n"},
      {std::string(257, 'a'), "x", "Text longer than 256 bytes in argument\r\n"},
      {"x",
       [] {
         std::string s;
         for (int i = 0; i < 257; ++i) s += "~41";
         return s;
       }(),
       "Text longer than 256 bytes in argument\r\n"},
  };
  testkit::ScratchDir dir;
  for (const Case& c : cases) {
    // missing.bin does not exist, so reaching the file stage would print a different error.
    auto r = dir.run(kExe, {"missing.bin", "new.bin", c.old_arg, c.new_arg});
    // The echoed line shows the arguments as typed, not decoded.
    EXPECT_EQ(r.out, kHead + "Zamienam missing.bin[" + c.old_arg + "] => new.bin[" + c.new_arg +
                         "]\r\n" + c.message);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(dir.exists("new.bin"));
  }
}

TEST(PrehodExe, FileFailures) {
  testkit::ScratchDir dir;
  dir.write("in.bin", "abab");
  // Both text lines are printed before either file is opened, so they come even before the
  // missing-file error.
  const std::string shown =
      " Stary text (dlzka  1):  a  Hex: 61\r\n"
      "  Novy text (dlzka  1):  b  Hex: 62\r\n";
  struct Case {
    std::string old_file, new_file, out, err;
  };
  // System errors go to standard error as the path and the system's message. The same-file refusal
  // is console text, and it holds even when the new path is spelled differently, as ./in.bin.
  const Case cases[] = {
      {"missing.bin", "new.bin", "", "missing.bin: No such file or directory\r\n"},
      {"in.bin", "no/such/dir.bin", "", "no/such/dir.bin: No such file or directory\r\n"},
      {"in.bin", "in.bin", "Chyba: Novy subor in.bin je ten isty ako stary subor.\r\n", ""},
      {"in.bin", "./in.bin", "Chyba: Novy subor ./in.bin je ten isty ako stary subor.\r\n", ""},
      {"in.bin", "/dev/full", "", "/dev/full: No space left on device\r\n"},
  };
  for (const Case& c : cases) {
    auto r = dir.run(kExe, {c.old_file, c.new_file, "a", "b"});
    EXPECT_EQ(r.out, kHead + "Zamienam " + c.old_file + "[a] => " + c.new_file + "[b]\r\n" + shown +
                         c.out);
    EXPECT_EQ(r.err, c.err);
    // The new path labels whichever case fails.
    EXPECT_EQ(r.status, 1) << c.new_file;
    // No case leaves new.bin behind or changes the old file, even when the new name is the old
    // file.
    EXPECT_FALSE(dir.exists("new.bin"));
    EXPECT_EQ(dir.read("in.bin"), "abab");
  }
}

}  // namespace
